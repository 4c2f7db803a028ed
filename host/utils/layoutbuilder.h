#pragma once

#include <QList>
#include <QString>

#include <initializer_list>
#include <memory>

QT_BEGIN_NAMESPACE
class QGroupBox;
class QLayout;
class QWidget;
QT_END_NAMESPACE

namespace Utils {
class BaseAspect;
}

// Declarative layouts for settings pages:
//
//     Column {
//         Row { enableFoo, st, resetButton },
//         Space(8),
//         Group { title("Server"), Grid { url, selectUrl, br, model, selectModel } },
//         st,
//     }.attachTo(widget);
//
// Constructing a layout builds the Qt layout at once; aspects create their widgets then.
// An aspect with a label gives two items, label and field: side by side in a Column or a Row,
// in two cells of a Grid, one row of a Form.
namespace Layouting {

class Layout;
class Group;

struct Space
{
    explicit Space(int size)
        : size(size)
    {}
    int size;
};

struct Stretch
{
    explicit Stretch(int factor = 1)
        : factor(factor)
    {}
    int factor;
};

// Ends the current row of a Grid or Form.
struct Break
{
};

struct NoMargin
{
};

struct Title
{
    QString text;
};

struct Spacing
{
    int size;
};

Title title(const QString &text);
Spacing spacing(int size);

inline const Stretch st{1};
inline const Break br{};
inline const NoMargin noMargin{};

// One entry of a layout's initializer list.
class Item
{
public:
    enum class Type {
        Empty,
        Widget,
        SubLayout,
        Aspect,
        Text,
        Space,
        Stretch,
        Break,
        NoMargin,
        Title,
        Spacing
    };

    Item() = default;
    Item(QWidget *widget);
    Item(QLayout *layout);
    Item(const Layout &layout);
    Item(const Group &group);
    Item(Utils::BaseAspect &aspect);
    Item(Utils::BaseAspect *aspect);
    Item(const QString &text);
    Item(const char *text);
    Item(const Space &space);
    Item(const Stretch &stretch);
    Item(const Break &);
    Item(const NoMargin &);
    Item(const Title &title);
    Item(const Spacing &spacing);

    Type type = Type::Empty;
    QWidget *widget = nullptr;
    QLayout *layout = nullptr;
    Utils::BaseAspect *aspect = nullptr;
    QString text;
    int value = 0;
};

using Items = QList<Item>;

class Layout
{
public:
    enum class Kind { Column, Row, Grid, Form };

    Layout(Kind kind, std::initializer_list<Item> items = {});
    Layout(Kind kind, const Items &items);

    Kind kind() const;

    void addItem(const Item &item);
    void addItems(const Items &items);
    // What an aspect adds: an optional label and its field.
    void addLabeledItem(QWidget *label, QWidget *field);
    // Ends the current Grid or Form row; a no-op for Column and Row.
    void flush();

    void setNoMargins();
    void setSpacing(int size);

    // Sets the layout on widget (which takes ownership).
    void attachTo(QWidget *widget) const;
    // A new widget holding the layout.
    QWidget *emerge() const;

private:
    // The platform's Layout does not hand out its QLayout; only a layout nested in another reads
    // it.
    friend class Item;
    QLayout *layout() const;

    struct Private;
    std::shared_ptr<Private> d;
};

class Column : public Layout
{
public:
    Column(std::initializer_list<Item> items)
        : Layout(Kind::Column, items)
    {}
    explicit Column(const Items &items)
        : Layout(Kind::Column, items)
    {}
};

class Row : public Layout
{
public:
    Row(std::initializer_list<Item> items)
        : Layout(Kind::Row, items)
    {}
    explicit Row(const Items &items)
        : Layout(Kind::Row, items)
    {}
};

class Grid : public Layout
{
public:
    Grid(std::initializer_list<Item> items)
        : Layout(Kind::Grid, items)
    {}
    explicit Grid(const Items &items)
        : Layout(Kind::Grid, items)
    {}
};

class Form : public Layout
{
public:
    Form(std::initializer_list<Item> items)
        : Layout(Kind::Form, items)
    {}
    explicit Form(const Items &items)
        : Layout(Kind::Form, items)
    {}
};

// A titled group box. Its content is the one layout given, or a Column of the other items.
class Group
{
public:
    Group(std::initializer_list<Item> items);

    QGroupBox *groupBox() const { return m_box; }
    QWidget *emerge() const;

private:
    QGroupBox *m_box = nullptr;
};

} // namespace Layouting
