/*
 * Turns lists of items into Qt layouts. An Item records what to add, and Layout::addItem()
 * translates it into the calls that suit a box, grid or form layout, while a running row and
 * column track the next free grid cell. Copies of a Layout share one Private, which owns the Qt
 * layout until a widget or another layout becomes its parent. A Group builds its box at once and
 * passes it on as an ordinary widget.
 */
#include "layoutbuilder.h"

#include "aspects.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace Layouting {

namespace {

// Widgets of a layout that never reached a widget have no parent; delete them with it.
void deleteUnowned(QLayout *layout)
{
    // takeAt() hands over the item. A nested layout is its own item, so the recursive call already
    // deletes it and it must not be deleted again here. Spacers have no widget, and deleting null
    // does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *sub = item->layout()) {
            deleteUnowned(sub);
            continue;
        }
        QWidget *widget = item->widget();
        delete item;
        delete widget;
    }
    delete layout;
}

} // namespace

Title title(const QString &text)
{
    return Title{text};
}

Spacing spacing(int size)
{
    return Spacing{size};
}

Item::Item(QWidget *widget)
    : type(Type::Widget)
    , widget(widget)
{}

Item::Item(QLayout *layout)
    : type(Type::SubLayout)
    , layout(layout)
{}

// Only the raw pointer is taken. The source Layout still owns the Qt layout and must live until
// another layout adopts it.
Item::Item(const Layout &layout)
    : type(Type::SubLayout)
    , layout(layout.layout())
{}

// The Group does not delete its box, so the layout that receives this item has to bring it to a
// parent.
Item::Item(const Group &group)
    : type(Type::Widget)
    , widget(group.emerge())
{}

Item::Item(Utils::BaseAspect &aspect)
    : type(Type::Aspect)
    , aspect(&aspect)
{}

Item::Item(Utils::BaseAspect *aspect)
    : type(Type::Aspect)
    , aspect(aspect)
{}

Item::Item(const QString &text)
    : type(Type::Text)
    , text(text)
{}

Item::Item(const char *text)
    : type(Type::Text)
    , text(QString::fromUtf8(text))
{}

Item::Item(const Space &space)
    : type(Type::Space)
    , value(space.size)
{}

Item::Item(const Stretch &stretch)
    : type(Type::Stretch)
    , value(stretch.factor)
{}

Item::Item(const Break &)
    : type(Type::Break)
{}

Item::Item(const NoMargin &)
    : type(Type::NoMargin)
{}

Item::Item(const Title &title)
    : type(Type::Title)
    , text(title.text)
{}

Item::Item(const Spacing &spacing)
    : type(Type::Spacing)
    , value(spacing.size)
{}

// State shared by the copies of a Layout; the destructor runs when the last copy goes.
struct Layout::Private
{
    ~Private()
    {
        // A parent means that a widget or an outer layout now owns it, so deleting it here would
        // pull it out of a live window.
        if (layout && !layout->parent())
            deleteUnowned(layout);
    }

    QBoxLayout *box() const { return qobject_cast<QBoxLayout *>(layout.data()); }
    QGridLayout *grid() const { return qobject_cast<QGridLayout *>(layout.data()); }
    QFormLayout *form() const { return qobject_cast<QFormLayout *>(layout.data()); }

    Kind kind = Kind::Column;
    // Becomes null when the owning widget deletes the layout, which turns later calls that add
    // items into no-ops.
    QPointer<QLayout> layout;
    // The next free cell of a Grid; the other kinds leave both at 0.
    int row = 0;
    int column = 0;
};

Layout::Layout(Kind kind, std::initializer_list<Item> items)
    : Layout(kind, Items(items))
{}

Layout::Layout(Kind kind, const Items &items)
    : d(std::make_shared<Private>())
{
    d->kind = kind;
    switch (kind) {
    case Kind::Column:
        d->layout = new QVBoxLayout;
        break;
    case Kind::Row:
        d->layout = new QHBoxLayout;
        break;
    case Kind::Grid:
        d->layout = new QGridLayout;
        break;
    case Kind::Form:
        d->layout = new QFormLayout;
        break;
    }
    addItems(items);
}

Layout::Kind Layout::kind() const
{
    return d->kind;
}

QLayout *Layout::layout() const
{
    return d->layout;
}

void Layout::addItems(const Items &items)
{
    for (const Item &item : items)
        addItem(item);
}

void Layout::addItem(const Item &item)
{
    if (!d->layout)
        return;
    switch (item.type) {
    case Item::Type::Empty:
    // A title has meaning for a Group, which takes it out before building its content.
    case Item::Type::Title:
        break;
    case Item::Type::Widget:
        if (item.widget)
            addLabeledItem(nullptr, item.widget);
        break;
    case Item::Type::SubLayout:
        if (!item.layout)
            break;
        if (QBoxLayout *box = d->box()) {
            box->addLayout(item.layout);
        } else if (QGridLayout *grid = d->grid()) {
            grid->addLayout(item.layout, d->row, d->column++);
        } else if (QFormLayout *form = d->form()) {
            form->addRow(item.layout);
        }
        break;
    case Item::Type::Aspect:
        // The aspect receives the layout itself rather than a widget, so it can add both a label
        // and a field.
        if (item.aspect)
            item.aspect->addToLayout(*this);
        break;
    case Item::Type::Text:
        addLabeledItem(nullptr, new QLabel(item.text));
        break;
    case Item::Type::Space:
        if (QBoxLayout *box = d->box()) {
            box->addSpacing(item.value);
        } else if (QGridLayout *grid = d->grid()) {
            // The spacer is fixed in both directions, so in a Grid it also holds the row's height
            // open.
            grid->addItem(
                new QSpacerItem(item.value, item.value, QSizePolicy::Fixed, QSizePolicy::Fixed),
                d->row,
                d->column++);
        } else if (QFormLayout *form = d->form()) {
            form->addItem(
                new QSpacerItem(item.value, item.value, QSizePolicy::Fixed, QSizePolicy::Fixed));
        }
        break;
    case Item::Type::Stretch:
        if (QBoxLayout *box = d->box()) {
            box->addStretch(item.value);
        } else if (QGridLayout *grid = d->grid()) {
            grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum),
                          d->row,
                          d->column);
            // The stretch applies to the whole column, not just to this row's cell. The column is
            // needed for both calls, so it advances afterwards.
            grid->setColumnStretch(d->column, item.value);
            ++d->column;
        } else if (QFormLayout *form = d->form()) {
            // The factor is not used in a Form; the spacer simply takes up spare height.
            form->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        }
        break;
    case Item::Type::Break:
        flush();
        break;
    case Item::Type::NoMargin:
        setNoMargins();
        break;
    case Item::Type::Spacing:
        setSpacing(item.value);
        break;
    }
}

void Layout::addLabeledItem(QWidget *label, QWidget *field)
{
    if (!d->layout || !field)
        return;
    if (QBoxLayout *box = d->box()) {
        if (!label) {
            box->addWidget(field);
        } else if (d->kind == Kind::Row) {
            box->addWidget(label);
            box->addWidget(field);
        } else {
            // In a column, keep an aspect's label on the line of its field.
            auto line = new QHBoxLayout;
            line->addWidget(label);
            line->addWidget(field, 1);
            box->addLayout(line);
        }
    } else if (QGridLayout *grid = d->grid()) {
        // In an empty row a labelled field takes cells 0 and 1, and the next item goes to cell 2.
        // Without a label the field moves into cell 0, so it does not line up with labelled fields
        // in other rows.
        if (label)
            grid->addWidget(label, d->row, d->column++);
        grid->addWidget(field, d->row, d->column++);
    } else if (QFormLayout *form = d->form()) {
        if (label)
            form->addRow(label, field);
        else
            form->addRow(field);
    }
}

void Layout::flush()
{
    if (d->kind == Kind::Grid || d->kind == Kind::Form) {
        // An empty row is not counted: after three items the first break moves to row 1, column 0,
        // and a second one changes nothing. A Form adds a row per item and never advances the
        // column, so a break has no effect there.
        if (d->column > 0)
            ++d->row;
        d->column = 0;
    }
}

void Layout::setNoMargins()
{
    if (d->layout)
        d->layout->setContentsMargins(0, 0, 0, 0);
}

void Layout::setSpacing(int size)
{
    if (d->layout)
        d->layout->setSpacing(size);
}

void Layout::attachTo(QWidget *widget) const
{
    // Qt refuses a second layout on a widget that already has one; this layout then stays without
    // a parent and is deleted with the last copy of the Layout.
    if (widget && d->layout)
        widget->setLayout(d->layout);
}

QWidget *Layout::emerge() const
{
    auto widget = new QWidget;
    attachTo(widget);
    return widget;
}

Group::Group(std::initializer_list<Item> items)
    : m_box(new QGroupBox)
{
    // Title and margin entries describe the box, so they are taken out first and may stand
    // anywhere in the list.
    Items content;
    bool noMargins = false;
    for (const Item &item : items) {
        if (item.type == Item::Type::Title)
            m_box->setTitle(item.text);
        else if (item.type == Item::Type::NoMargin)
            noMargins = true;
        else
            content.append(item);
    }
    // A single layout is installed directly, which avoids a Column around it with margins of its
    // own.
    if (content.size() == 1 && content.first().type == Item::Type::SubLayout
        && content.first().layout) {
        m_box->setLayout(content.first().layout);
    } else {
        // The temporary Column ends with this statement, but the box is the layout's parent by
        // then, so the layout survives.
        Column(content).attachTo(m_box);
    }
    // This must wait until the box has a layout to change.
    if (noMargins && m_box->layout())
        m_box->layout()->setContentsMargins(0, 0, 0, 0);
}

QWidget *Group::emerge() const
{
    return m_box;
}

} // namespace Layouting
