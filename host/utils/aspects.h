#pragma once

#include "filepath.h"
#include "pathchooser.h"
#include "store.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

// Only declared here, as on the platform: a file that builds layouts includes
// <utils/layoutbuilder.h> itself.
namespace Layouting {
class Layout;
}

QT_BEGIN_NAMESPACE
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTextEdit;
class QWidget;
QT_END_NAMESPACE

namespace Utils {

class AspectContainer;
class BoolAspect;
class MacroExpander;
class QtcSettings;

namespace Internal {
struct BaseAspectPrivate;
struct AspectContainerPrivate;
} // namespace Internal

// One setting: a value with a settings key, a label and the widgets that edit it.
//
// Every aspect has a value and a pending ("volatile") value. Edits in its widgets change the
// pending value (volatileValueChanged); apply() makes it the value (changed). An auto-applying
// aspect applies every edit at once. Setting the value programmatically sets both and
// refreshes every widget the aspect has made.
class BaseAspect : public QObject
{
    Q_OBJECT

public:
    // Whether a change of value is announced with the aspect's signals. A quiet change still
    // shows in the aspect's widgets.
    enum Announcement { DoEmit, BeQuiet };

    explicit BaseAspect(AspectContainer *container = nullptr);
    ~BaseAspect() override;

    AspectContainer *container() const;

    Key settingsKey() const;
    void setSettingsKey(const Key &key);

    QString labelText() const;
    void setLabelText(const QString &labelText);

    QString displayName() const;
    void setDisplayName(const QString &displayName);

    QString toolTip() const;
    void setToolTip(const QString &tooltip);

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    bool isAutoApply() const;
    void setAutoApply(bool on);

    bool isEnabled() const;
    void setEnabled(bool enabled);
    // The aspect is enabled exactly while checker's edited (pending) value is true, however that
    // value comes about: an edit, code, a reset or reading the stored settings.
    void setEnabler(BoolAspect *checker);

    bool isVisible() const;
    void setVisible(bool visible);

    // Values as variants; aspects without a value (buttons, captions) return invalid ones.
    virtual QVariant variantValue() const;
    virtual void setVariantValue(const QVariant &value, Announcement howToAnnounce = DoEmit);
    virtual QVariant volatileVariantValue() const;
    virtual void setVolatileVariantValue(const QVariant &value,
                                         Announcement howToAnnounce = DoEmit);
    virtual QVariant defaultVariantValue() const;
    virtual void setDefaultVariantValue(const QVariant &value);
    virtual bool isDefaultValue() const;

    // Makes the pending value the value; true when the value changed.
    virtual bool apply();
    // Drops the pending value.
    virtual void cancel();
    virtual bool isDirty() const;

    // Against qtcSettings(), under settingsKey(); a value equal to the default is not stored.
    virtual void readSettings();
    virtual void writeSettings() const;
    // Against a key-value map; a value equal to the default is left out of it.
    virtual void fromMap(const Store &map);
    virtual void toMap(Store &map) const;

    void addToLayout(Layouting::Layout &parent);

    void addOnChanged(QObject *guard, const std::function<void()> &func);
    void addOnVolatileValueChanged(QObject *guard, const std::function<void()> &func);

    void setMacroExpander(MacroExpander *expander);
    // The aspect's own expander, else the global one.
    MacroExpander *macroExpander() const;

    // The host settings store that readSettings() and writeSettings() use. The Core library
    // installs the host's store on load; without it a store in the settings folder is used.
    static QtcSettings *qtcSettings();
    static void setQtcSettingsProvider(const std::function<QtcSettings *()> &provider);

signals:
    void changed();
    void volatileValueChanged();
    void labelTextChanged();
    void enabledChanged(bool enabled);

protected:
    // Adds the aspect's label and widgets to parent; called once for every layout built.
    virtual void addToLayoutImpl(Layouting::Layout &parent);

    // Shows the pending value in every live widget of the aspect.
    virtual void volatileValueToWidgets() {}

    virtual QVariant toSettingsValue(const QVariant &value) const { return value; }
    virtual QVariant fromSettingsValue(const QVariant &value) const { return value; }

    // A label for labelText(), or null when there is none.
    QLabel *createLabel();
    void addLabeledItem(Layouting::Layout &parent, QWidget *widget);
    // Widgets made for the aspect follow its tool tip, enabled, visible and read-only state.
    void registerSubWidget(QWidget *widget);
    // Calls func for every widget registered with the aspect that still exists.
    void forEachSubWidget(const std::function<void(QWidget *)> &func);

    template<class Widget, typename... Args>
    Widget *createSubWidget(Args &&...args)
    {
        auto widget = new Widget(std::forward<Args>(args)...);
        registerSubWidget(widget);
        return widget;
    }

private:
    friend class AspectContainer;
    void updateSubWidgetStates(QWidget *widget) const;
    // A stored value (or the default when there is none), quietly; a value that cannot be
    // read as the aspect's type is logged and replaced by the default.
    void takeStoredValue(const QVariant &stored);

    std::unique_ptr<Internal::BaseAspectPrivate> d;
};

// An aspect holding a value of ValueType.
template<typename ValueType>
class TypedAspect : public BaseAspect
{
public:
    using valueType = ValueType;

    explicit TypedAspect(AspectContainer *container = nullptr)
        : BaseAspect(container)
    {}

    ValueType operator()() const { return m_value; }
    ValueType value() const { return m_value; }
    ValueType volatileValue() const { return m_volatileValue; }
    ValueType defaultValue() const { return m_defaultValue; }

    // Sets value and pending value.
    void setValue(const ValueType &value, Announcement howToAnnounce = DoEmit)
    {
        const ValueType adjusted = adjustValue(value);
        const bool valueChanges = !(adjusted == m_value);
        const bool volatileChanges = !(adjusted == m_volatileValue);
        m_value = adjusted;
        m_volatileValue = adjusted;
        if (volatileChanges)
            volatileValueToWidgets();
        if (howToAnnounce == BeQuiet)
            return;
        if (volatileChanges)
            emit volatileValueChanged();
        if (valueChanges)
            emit changed();
    }

    // Sets the pending value, as an edit in a widget does; applies it when auto-applying.
    void setVolatileValue(const ValueType &value, Announcement howToAnnounce = DoEmit)
    {
        const ValueType adjusted = adjustValue(value);
        if (!(adjusted == m_volatileValue)) {
            m_volatileValue = adjusted;
            volatileValueToWidgets();
            if (howToAnnounce == DoEmit)
                emit volatileValueChanged();
        }
        if (!isAutoApply())
            return;
        if (howToAnnounce == DoEmit)
            apply();
        else
            m_value = m_volatileValue;
    }

    // Also becomes value and pending value.
    void setDefaultValue(const ValueType &value)
    {
        m_defaultValue = adjustValue(value);
        setValue(m_defaultValue);
    }

    QVariant variantValue() const override { return QVariant::fromValue(m_value); }
    void setVariantValue(const QVariant &value, Announcement howToAnnounce = DoEmit) override
    {
        setValue(value.value<ValueType>(), howToAnnounce);
    }
    QVariant volatileVariantValue() const override { return QVariant::fromValue(m_volatileValue); }
    void setVolatileVariantValue(const QVariant &value,
                                 Announcement howToAnnounce = DoEmit) override
    {
        setVolatileValue(value.value<ValueType>(), howToAnnounce);
    }
    QVariant defaultVariantValue() const override { return QVariant::fromValue(m_defaultValue); }
    void setDefaultVariantValue(const QVariant &value) override
    {
        setDefaultValue(value.value<ValueType>());
    }
    bool isDefaultValue() const override { return m_value == m_defaultValue; }

    bool apply() override
    {
        if (m_value == m_volatileValue)
            return false;
        m_value = m_volatileValue;
        emit changed();
        return true;
    }

    void cancel() override
    {
        if (m_volatileValue == m_value)
            return;
        m_volatileValue = m_value;
        volatileValueToWidgets();
        emit volatileValueChanged();
    }

    bool isDirty() const override { return !(m_value == m_volatileValue); }

protected:
    // Brings a value into the aspect's allowed range.
    virtual ValueType adjustValue(const ValueType &value) const { return value; }

    ValueType m_value{};
    ValueType m_volatileValue{};
    ValueType m_defaultValue{};
};

class BoolAspect : public TypedAspect<bool>
{
    Q_OBJECT

public:
    enum class LabelPlacement { AtCheckBox, Compact, InExtraLabel };

    explicit BoolAspect(AspectContainer *container = nullptr);
    ~BoolAspect() override;

    void setLabel(const QString &labelText, LabelPlacement placement = LabelPlacement::AtCheckBox);
    void setLabelPlacement(LabelPlacement placement);
    LabelPlacement labelPlacement() const { return m_labelPlacement; }

protected:
    void addToLayoutImpl(Layouting::Layout &parent) override;
    // Also enables or disables the aspects this one is the enabler of.
    void volatileValueToWidgets() override;

private:
    friend class BaseAspect;

    LabelPlacement m_labelPlacement = LabelPlacement::AtCheckBox;
    QList<QPointer<QCheckBox>> m_checkBoxes;
    QList<QPointer<BaseAspect>> m_enabledAspects;
};

namespace Internal {

// What integer and floating-point aspects share: a range that every value is clamped into, in
// code as in the spin box, a step, and the spin boxes the aspect has made. The member functions
// are defined, and instantiated for the two number types, in aspects.cpp.
template<typename ValueType, typename SpinBox>
class NumberAspect : public TypedAspect<ValueType>
{
public:
    explicit NumberAspect(AspectContainer *container);
    ~NumberAspect() override;

    // Values outside the range are clamped into it, in code as in the spin box.
    void setRange(ValueType minimum, ValueType maximum);
    ValueType minimum() const { return m_minimum; }
    ValueType maximum() const { return m_maximum; }
    void setSingleStep(ValueType step);
    ValueType singleStep() const { return m_singleStep; }
    // Taken by spin boxes made from now on.
    void setPrefix(const QString &prefix);
    void setSuffix(const QString &suffix);

protected:
    void addToLayoutImpl(Layouting::Layout &parent) override;
    void volatileValueToWidgets() override;
    ValueType adjustValue(const ValueType &value) const override;

    // Gives the box the aspect's range, step, texts and pending value, without its signals.
    virtual void setupSpinBox(SpinBox *box) const = 0;
    // For a change that the boxes already made must show.
    void setupSpinBoxes();

    ValueType m_minimum;
    ValueType m_maximum;
    ValueType m_singleStep = 1;
    QString m_prefix;
    QString m_suffix;

private:
    QList<QPointer<SpinBox>> m_spinBoxes;
};

extern template class NumberAspect<qint64, QSpinBox>;
extern template class NumberAspect<double, QDoubleSpinBox>;

} // namespace Internal

class IntegerAspect : public Internal::NumberAspect<qint64, QSpinBox>
{
    Q_OBJECT

public:
    explicit IntegerAspect(AspectContainer *container = nullptr);
    ~IntegerAspect() override;

    void setSpecialValueText(const QString &text);

protected:
    void setupSpinBox(QSpinBox *box) const override;

private:
    QString m_specialValueText;
};

class DoubleAspect : public Internal::NumberAspect<double, QDoubleSpinBox>
{
    Q_OBJECT

public:
    explicit DoubleAspect(AspectContainer *container = nullptr);
    ~DoubleAspect() override;

    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }

protected:
    void setupSpinBox(QDoubleSpinBox *box) const override;

private:
    int m_decimals = 2;
};

class StringAspect : public TypedAspect<QString>
{
    Q_OBJECT

public:
    enum DisplayStyle { LabelDisplay, LineEditDisplay, TextEditDisplay, PasswordLineEditDisplay };

    explicit StringAspect(AspectContainer *container = nullptr);
    ~StringAspect() override;

    void setDisplayStyle(DisplayStyle style);
    DisplayStyle displayStyle() const { return m_displayStyle; }

    void setPlaceHolderText(const QString &placeHolderText);
    void setPlaceholderText(const QString &placeHolderText) { setPlaceHolderText(placeHolderText); }
    QString placeHolderText() const { return m_placeHolderText; }

    // Line edits remember what the user entered, under "CompleterHistory/" + historyKey.
    // Password fields keep no history.
    void setHistoryCompleter(const Key &historyKey);
    Key historyCompleterKey() const { return m_historyKey; }

    // The value with the host's macros ("%{Env:NAME}", ...) expanded.
    QString expandedValue() const;

    bool apply() override;

protected:
    void addToLayoutImpl(Layouting::Layout &parent) override;
    void volatileValueToWidgets() override;

private:
    void commitHistory(const QString &text);

    DisplayStyle m_displayStyle = LabelDisplay;
    QString m_placeHolderText;
    Key m_historyKey;
    QList<QPointer<QLabel>> m_labels;
    QList<QPointer<QLineEdit>> m_lineEdits;
    QList<QPointer<QTextEdit>> m_textEdits;
};

// A path kept as text; the value read in code is the expanded path.
class FilePathAspect : public TypedAspect<QString>
{
    Q_OBJECT

public:
    explicit FilePathAspect(AspectContainer *container = nullptr);
    ~FilePathAspect() override;

    FilePath operator()() const { return expandedValue(); }
    FilePath expandedValue() const;

    using TypedAspect<QString>::setValue;
    void setValue(const FilePath &path) { setValue(path.toString()); }
    void setDefaultPathValue(const FilePath &path) { setDefaultValue(path.toString()); }

    void setExpectedKind(PathChooser::Kind kind);
    PathChooser::Kind expectedKind() const { return m_expectedKind; }
    void setPlaceHolderText(const QString &placeHolderText);
    void setPlaceholderText(const QString &placeHolderText) { setPlaceHolderText(placeHolderText); }
    void setHistoryCompleter(const Key &historyKey);

protected:
    void addToLayoutImpl(Layouting::Layout &parent) override;
    void volatileValueToWidgets() override;

private:
    PathChooser::Kind m_expectedKind = PathChooser::ExistingDirectory;
    QString m_placeHolderText;
    Key m_historyKey;
    QList<QPointer<PathChooser>> m_choosers;
};

// A set of aspects that are read, written, applied and laid out together.
//
// Aspects constructed with the container ({this}) register themselves, in declaration order.
// A container starts auto-applying, like each aspect; setAutoApply() sets it for every aspect.
class AspectContainer : public QObject
{
    Q_OBJECT

public:
    using Layouter = std::function<Layouting::Layout()>;
    using const_iterator = QList<BaseAspect *>::const_iterator;

    // As on the platform of this era, a container has no parent: it is a member or a static
    // object, or another object adopts it with setParent().
    AspectContainer();
    ~AspectContainer() override;

    AspectContainer(const AspectContainer &) = delete;
    AspectContainer &operator=(const AspectContainer &) = delete;

    // With ownership the container deletes the aspect when it goes.
    void registerAspect(BaseAspect *aspect, bool takeOwnership = false);

    QList<BaseAspect *> aspects() const;
    BaseAspect *aspect(const Key &settingsKey) const;
    const_iterator begin() const;
    const_iterator end() const;

    virtual void readSettings();
    virtual void writeSettings() const;
    // Prefixes every key with "group/"; no group is used unless one is set.
    void setSettingsGroup(const Key &group);
    Key settingsGroup() const;

    virtual void apply();
    virtual void cancel();
    bool isDirty() const;

    virtual void fromMap(const Store &map);
    virtual void toMap(Store &map) const;

    void setAutoApply(bool on);
    bool isAutoApply() const;

    void setDisplayName(const QString &displayName);
    QString displayName() const;

    void setLayouter(const Layouter &layouter);
    Layouter layouter() const;

    void setMacroExpander(MacroExpander *expander);
    void setEnabled(bool enabled);

signals:
    // After apply() changed at least one value, or an auto-applying aspect changed.
    void changed();
    void applied();
    void volatileValueChanged();
    void fromMapFinished();

private:
    friend class BaseAspect;
    void unregisterAspect(BaseAspect *aspect);

    std::unique_ptr<Internal::AspectContainerPrivate> d;
};

} // namespace Utils
