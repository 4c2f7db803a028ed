/*
 * Implements settings that hold an applied and a pending value, show themselves in widgets and
 * store themselves under a key. An edit in a widget sets the pending value, and
 * volatileValueToWidgets() carries that value back to the widgets with their signals blocked, so
 * it does not return as another edit. Storing skips aspects without a key and removes entries
 * equal to the default. A container runs these steps over its aspects in registration order and
 * merges the change signals of one apply(). Widgets may die before their aspect, so they are held
 * in guarded pointers and pruned before use.
 */
#include "aspects.h"

#include "historycompleter.h"
#include "layoutbuilder.h"
#include "macroexpander.h"
#include "qtcsettings.h"
#include <utils/host/historystore.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextEdit>

#include <limits>

namespace Utils {

namespace Internal {

struct BaseAspectPrivate
{
    // Set and cleared by the container only. Null means the aspect stands alone, and its
    // destructor then has nobody to tell.
    AspectContainer *container = nullptr;
    // While this is empty, the four functions that read or write stored values return without
    // doing anything.
    Key settingsKey;
    QString labelText;
    QString displayName;
    QString toolTip;
    bool readOnly = false;
    bool autoApply = true;
    bool enabled = true;
    bool visible = true;
    MacroExpander *macroExpander = nullptr;
    // Every widget that follows the enabled, visible, read-only and tooltip state, including the
    // labels made by createLabel(). The layout's parent owns them, not the aspect.
    QList<QPointer<QWidget>> subWidgets;
    QList<QPointer<QLabel>> labels;
    // Guarded, so a checker that is destroyed first leaves null here rather than a dangling
    // pointer.
    QPointer<BoolAspect> enabler;
};

struct AspectContainerPrivate
{
    QList<BaseAspect *> aspects;
    // A subset of aspects: those that the container deletes in its destructor. The others only
    // have their link to it cleared.
    QList<BaseAspect *> owned;
    bool autoApply = true;
    // These two flags belong together: while inApply is set, a changed aspect only raises
    // changedDuringApply, and apply() announces it once at the end.
    bool inApply = false;
    bool changedDuringApply = false;
    QString displayName;
    Key settingsGroup;
    AspectContainer::Layouter layouter;
};

} // namespace Internal

namespace {

std::function<QtcSettings *()> &settingsProvider()
{
    // A local static is built on first use, so a provider may be installed during static
    // initialisation of another source file.
    static std::function<QtcSettings *()> provider;
    return provider;
}

// Used only when no host installed its store: the same file the host would use.
QtcSettings *fallbackSettings()
{
    static std::unique_ptr<QtcSettings> settings;
    if (!settings) {
        QString folder = qEnvironmentVariable("TESSELO_HOST_SETTINGS_PATH");
        if (folder.isEmpty()) {
            folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                     + "/tesselo-host";
        }
        // A relative folder is resolved against the working directory of the first call. The
        // settings object is then kept, so later changes to the environment variable have no
        // effect.
        folder = QDir::cleanPath(QDir(folder).absolutePath());
        QDir().mkpath(folder);
        settings
            = std::make_unique<QtcSettings>(folder + "/tesselo-host.ini", QSettings::IniFormat);
    }
    return settings.get();
}

// Drops the entries whose object has been destroyed. The loops that follow it use the remaining
// pointers without a null check, so it has to run first.
template<typename List>
void prune(List &list)
{
    list.removeIf([](const auto &pointer) { return pointer.isNull(); });
}

// A read-only field is drawn on the window's colour rather than on the white of a field that
// takes input, so that it does not invite typing. Only the base colour is touched: a field
// keeps any text colour given to it (a path chooser's error colour).
void showAsReadOnly(QWidget *field, bool readOnly)
{
    // The property remembers what the field shows now. It is unset at first and reads as false, so
    // a field that was never read-only keeps its palette untouched.
    static const char shownReadOnly[] = "utilsShownReadOnly";
    if (field->property(shownReadOnly).toBool() == readOnly)
        return;
    field->setProperty(shownReadOnly, readOnly);
    // The application's palette for this kind of widget, not the field's own: the field's base
    // colour may already be the read-only one, which would make the way back impossible.
    const QPalette natural = QApplication::palette(field);
    QPalette palette = field->palette();
    palette.setBrush(QPalette::Base, natural.brush(readOnly ? QPalette::Window : QPalette::Base));
    field->setPalette(palette);
}

} // namespace

// BaseAspect

BaseAspect::BaseAspect(AspectContainer *container)
    : d(std::make_unique<Internal::BaseAspectPrivate>())
{
    // The private data must exist by now, because registerAspect() writes to it. Only the
    // BaseAspect part of the object has been constructed at this point.
    if (container)
        container->registerAspect(this);
}

BaseAspect::~BaseAspect()
{
    // Takes the pointer out of the container's lists, also the owned one, so an aspect deleted
    // early is not deleted a second time.
    if (d->container)
        d->container->unregisterAspect(this);
}

AspectContainer *BaseAspect::container() const
{
    return d->container;
}

Key BaseAspect::settingsKey() const
{
    return d->settingsKey;
}

void BaseAspect::setSettingsKey(const Key &key)
{
    d->settingsKey = key;
}

QString BaseAspect::labelText() const
{
    return d->labelText;
}

void BaseAspect::setLabelText(const QString &labelText)
{
    if (d->labelText == labelText)
        return;
    d->labelText = labelText;
    prune(d->labels);
    for (const QPointer<QLabel> &label : std::as_const(d->labels))
        label->setText(labelText);
    emit labelTextChanged();
}

QString BaseAspect::displayName() const
{
    return d->displayName.isEmpty() ? d->labelText : d->displayName;
}

void BaseAspect::setDisplayName(const QString &displayName)
{
    d->displayName = displayName;
}

QString BaseAspect::toolTip() const
{
    return d->toolTip;
}

void BaseAspect::setToolTip(const QString &tooltip)
{
    d->toolTip = tooltip;
    // Widgets made later get the text in registerSubWidget().
    forEachSubWidget([&tooltip](QWidget *widget) { widget->setToolTip(tooltip); });
}

bool BaseAspect::isReadOnly() const
{
    return d->readOnly;
}

void BaseAspect::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
    forEachSubWidget([this](QWidget *widget) { updateSubWidgetStates(widget); });
}

bool BaseAspect::isAutoApply() const
{
    return d->autoApply;
}

void BaseAspect::setAutoApply(bool on)
{
    d->autoApply = on;
}

bool BaseAspect::isEnabled() const
{
    return d->enabled;
}

void BaseAspect::setEnabled(bool enabled)
{
    if (d->enabled == enabled)
        return;
    d->enabled = enabled;
    forEachSubWidget([this, enabled](QWidget *widget) {
        // Both calls are needed, in this order: a read-only check box has to stay disabled, and
        // setEnabled(true) alone would let it take input again.
        widget->setEnabled(enabled);
        updateSubWidgetStates(widget);
    });
    emit enabledChanged(enabled);
}

void BaseAspect::setEnabler(BoolAspect *checker)
{
    // The checker updates its dependents where it shows its pending value, so a quiet change
    // (reading the stored settings) reaches them too, not only an announced one.
    if (d->enabler)
        d->enabler->m_enabledAspects.removeAll(this);
    // A null checker only ends the link: the aspect keeps the enabled state it last had. With a
    // new one, the state is taken over at once from its pending value.
    d->enabler = checker;
    if (!checker)
        return;
    prune(checker->m_enabledAspects);
    checker->m_enabledAspects.append(this);
    setEnabled(checker->volatileValue());
}

bool BaseAspect::isVisible() const
{
    return d->visible;
}

void BaseAspect::setVisible(bool visible)
{
    d->visible = visible;
    forEachSubWidget([visible](QWidget *widget) {
        // Showing a widget that has no parent yet would open it as a window of its own.
        if (!visible)
            widget->hide();
        else if (widget->parentWidget())
            widget->show();
    });
}

// The value functions from here to isDirty() are the answers of an aspect that holds no value:
// invalid variants, always at its default, nothing to apply.
QVariant BaseAspect::variantValue() const
{
    return {};
}

void BaseAspect::setVariantValue(const QVariant &, Announcement) {}

QVariant BaseAspect::volatileVariantValue() const
{
    return {};
}

void BaseAspect::setVolatileVariantValue(const QVariant &, Announcement) {}

QVariant BaseAspect::defaultVariantValue() const
{
    return {};
}

void BaseAspect::setDefaultVariantValue(const QVariant &) {}

bool BaseAspect::isDefaultValue() const
{
    return true;
}

bool BaseAspect::apply()
{
    return false;
}

void BaseAspect::cancel() {}

bool BaseAspect::isDirty() const
{
    return false;
}

// Takes over a stored value without announcing it. An invalid one, meaning that nothing was
// stored, gives the default. An INI file hands back text, so with an integer default "12" becomes
// 12, while "abc" fails to convert and leaves the default with a warning.
void BaseAspect::takeStoredValue(const QVariant &stored)
{
    const QVariant defaultValue = defaultVariantValue();
    if (!stored.isValid()) {
        setVariantValue(defaultValue, BeQuiet);
        return;
    }
    QVariant value = fromSettingsValue(stored);
    // The default's type decides what the value is converted to. Without a valid default there is
    // nothing to convert to, and the value is passed on as it is.
    if (defaultValue.isValid() && !value.convert(defaultValue.metaType())) {
        qWarning("Setting \"%s\" has an unreadable value; using its default.",
                 d->settingsKey.constData());
        value = defaultValue;
    }
    setVariantValue(value, BeQuiet);
}

void BaseAspect::readSettings()
{
    if (d->settingsKey.isEmpty())
        return;
    QtcSettings *settings = qtcSettings();
    // The key is looked up in whatever group is open on the settings object at that moment, which
    // is how a container's group applies.
    takeStoredValue(settings ? settings->value(d->settingsKey) : QVariant());
}

void BaseAspect::writeSettings() const
{
    if (d->settingsKey.isEmpty())
        return;
    QtcSettings *settings = qtcSettings();
    if (!settings)
        return;
    // Both sides are compared in their stored form. Removing an entry equal to the default keeps
    // the store down to real deviations, so a default changed later reaches everyone who never
    // chose a value.
    const QVariant value = toSettingsValue(variantValue());
    if (value == toSettingsValue(defaultVariantValue()))
        settings->remove(d->settingsKey);
    else
        settings->setValue(d->settingsKey, value);
}

void BaseAspect::fromMap(const Store &map)
{
    if (d->settingsKey.isEmpty())
        return;
    const auto it = map.constFind(d->settingsKey);
    // A key absent from the map resets the aspect to its default rather than leaving its present
    // value.
    takeStoredValue(it != map.cend() ? *it : QVariant());
}

void BaseAspect::toMap(Store &map) const
{
    if (d->settingsKey.isEmpty())
        return;
    // As with the settings, a default value is removed, so an older entry already in the map does
    // not survive.
    const QVariant value = toSettingsValue(variantValue());
    if (value == toSettingsValue(defaultVariantValue()))
        map.remove(d->settingsKey);
    else
        map.insert(d->settingsKey, value);
}

void BaseAspect::addToLayout(Layouting::Layout &parent)
{
    addToLayoutImpl(parent);
}

void BaseAspect::addToLayoutImpl(Layouting::Layout &) {}

void BaseAspect::addOnChanged(QObject *guard, const std::function<void()> &func)
{
    // The guard is the connection's context: when it is destroyed the connection ends, so func may
    // use whatever lives as long as the guard.
    connect(this, &BaseAspect::changed, guard, func);
}

void BaseAspect::addOnVolatileValueChanged(QObject *guard, const std::function<void()> &func)
{
    connect(this, &BaseAspect::volatileValueChanged, guard, func);
}

void BaseAspect::setMacroExpander(MacroExpander *expander)
{
    d->macroExpander = expander;
}

MacroExpander *BaseAspect::macroExpander() const
{
    return d->macroExpander ? d->macroExpander : globalMacroExpander();
}

QtcSettings *BaseAspect::qtcSettings()
{
    // The provider is asked on each call and may answer null, in which case the fallback is used.
    // The result is therefore never null.
    if (const auto &provider = settingsProvider()) {
        if (QtcSettings *settings = provider())
            return settings;
    }
    return fallbackSettings();
}

void BaseAspect::setQtcSettingsProvider(const std::function<QtcSettings *()> &provider)
{
    settingsProvider() = provider;
}

QLabel *BaseAspect::createLabel()
{
    // Without a label text there is no label, and addLabeledItem() passes null on to the layout. A
    // text set later changes existing labels but does not add one to a layout already built.
    if (d->labelText.isEmpty())
        return nullptr;
    auto label = new QLabel(d->labelText);
    // Plain text, so that characters such as '<' in a label are shown and not taken for markup.
    label->setTextFormat(Qt::PlainText);
    d->labels.append(label);
    registerSubWidget(label);
    return label;
}

void BaseAspect::addLabeledItem(Layouting::Layout &parent, QWidget *widget)
{
    QLabel *label = createLabel();
    if (label)
        label->setBuddy(widget);
    parent.addLabeledItem(label, widget);
}

// Brings a new widget to the aspect's present state and keeps it there through later changes.
// Widgets have to be registered to follow setEnabled(), setVisible(), setReadOnly() and
// setToolTip().
void BaseAspect::registerSubWidget(QWidget *widget)
{
    if (!widget)
        return;
    prune(d->subWidgets);
    d->subWidgets.append(widget);
    if (!d->toolTip.isEmpty())
        widget->setToolTip(d->toolTip);
    widget->setEnabled(d->enabled);
    // Only hiding is done here. Calling setVisible(true) on a widget without a parent would open
    // it as a window.
    if (!d->visible)
        widget->setVisible(false);
    updateSubWidgetStates(widget);
}

void BaseAspect::forEachSubWidget(const std::function<void(QWidget *)> &func)
{
    // A copy: func may make or drop widgets of the aspect.
    const QList<QPointer<QWidget>> widgets = d->subWidgets;
    for (const QPointer<QWidget> &widget : widgets) {
        if (widget)
            func(widget);
    }
}

// Maps the read-only state to what each kind of widget offers. Widgets of other kinds, labels
// among them, are left as they are.
void BaseAspect::updateSubWidgetStates(QWidget *widget) const
{
    const bool readOnly = d->readOnly;
    if (auto lineEdit = qobject_cast<QLineEdit *>(widget)) {
        lineEdit->setReadOnly(readOnly);
        showAsReadOnly(lineEdit, readOnly);
    } else if (auto textEdit = qobject_cast<QTextEdit *>(widget)) {
        textEdit->setReadOnly(readOnly);
        showAsReadOnly(textEdit, readOnly);
    } else if (auto spinBox = qobject_cast<QAbstractSpinBox *>(widget)) {
        spinBox->setReadOnly(readOnly);
        // A read-only spin box would still show its arrows, so they are hidden and put back when
        // it becomes editable.
        spinBox->setButtonSymbols(readOnly ? QAbstractSpinBox::NoButtons
                                           : QAbstractSpinBox::UpDownArrows);
        showAsReadOnly(spinBox, readOnly);
    } else if (auto checkBox = qobject_cast<QCheckBox *>(widget)) {
        // A check box has no read-only mode, so it is disabled instead. The aspect's own enabled
        // state has to be part of the condition, or leaving read-only would enable a disabled one.
        checkBox->setEnabled(d->enabled && !readOnly);
    } else if (auto chooser = qobject_cast<PathChooser *>(widget)) {
        chooser->setReadOnly(readOnly);
        showAsReadOnly(chooser->lineEdit(), readOnly);
    }
}

// BoolAspect

BoolAspect::BoolAspect(AspectContainer *container)
    : TypedAspect<bool>(container)
{}

BoolAspect::~BoolAspect() = default;

void BoolAspect::setLabel(const QString &labelText, LabelPlacement placement)
{
    // The placement is read when a check box is made, so changing it does not rearrange check
    // boxes that already exist.
    m_labelPlacement = placement;
    setLabelText(labelText);
}

void BoolAspect::setLabelPlacement(LabelPlacement placement)
{
    m_labelPlacement = placement;
}

void BoolAspect::addToLayoutImpl(Layouting::Layout &parent)
{
    auto checkBox = new QCheckBox;
    // Set before the toggled connection below exists, so building the widget does not count as an
    // edit.
    checkBox->setChecked(m_volatileValue);
    m_checkBoxes.append(checkBox);
    if (m_labelPlacement == LabelPlacement::InExtraLabel) {
        registerSubWidget(checkBox);
        addLabeledItem(parent, checkBox);
    } else {
        checkBox->setText(labelText());
        // The check box is the context object, so the connection ends with it and the captured
        // pointer is not used after its deletion. Check boxes with an extra label are updated by
        // setLabelText() instead.
        connect(this, &BaseAspect::labelTextChanged, checkBox, [this, checkBox] {
            checkBox->setText(labelText());
        });
        registerSubWidget(checkBox);
        parent.addLabeledItem(nullptr, checkBox);
    }
    connect(
        checkBox, &QCheckBox::toggled, this, [this](bool checked) { setVolatileValue(checked); });
}

void BoolAspect::volatileValueToWidgets()
{
    prune(m_checkBoxes);
    for (const QPointer<QCheckBox> &box : std::as_const(m_checkBoxes)) {
        // Without the blocker, setChecked() would emit toggled and call setVolatileValue() again
        // from inside this update.
        const QSignalBlocker blocker(box);
        box->setChecked(m_volatileValue);
    }
    // This runs even when the aspect has no check box, so dependents follow the pending value
    // without any widget being shown.
    prune(m_enabledAspects);
    for (const QPointer<BaseAspect> &aspect : std::as_const(m_enabledAspects))
        aspect->setEnabled(m_volatileValue);
}

// NumberAspect

namespace {

// A spin box holds an int; the range the aspect allows is limited to what it can show.
int toSpinBoxValue(qint64 value)
{
    // For example 5000000000 is shown as 2147483647. The overload for double returns its argument,
    // so the template below can use one name for both types.
    return int(qBound(
        qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max())));
}

double toSpinBoxValue(double value)
{
    return value;
}

} // namespace

namespace Internal {

// The limits start as the full range of the type. lowest() is used because min() of a
// floating-point type is its smallest positive value, not its most negative.
template<typename ValueType, typename SpinBox>
NumberAspect<ValueType, SpinBox>::NumberAspect(AspectContainer *container)
    : TypedAspect<ValueType>(container)
    , m_minimum(std::numeric_limits<ValueType>::lowest())
    , m_maximum(std::numeric_limits<ValueType>::max())
{}

template<typename ValueType, typename SpinBox>
NumberAspect<ValueType, SpinBox>::~NumberAspect() = default;

template<typename ValueType, typename SpinBox>
void NumberAspect<ValueType, SpinBox>::setRange(ValueType minimum, ValueType maximum)
{
    // adjustValue() uses qBound(), which needs its limits in order, so limits given the wrong way
    // round are swapped.
    if (minimum > maximum)
        std::swap(minimum, maximum);
    m_minimum = minimum;
    m_maximum = maximum;
    this->m_defaultValue = adjustValue(this->m_defaultValue);
    setupSpinBoxes();
    // Keeps value and pending value inside the new range, with the usual notifications.
    if (adjustValue(this->m_volatileValue) != this->m_volatileValue
        || adjustValue(this->m_value) != this->m_value) {
        // The dirty state and the pending value are taken before setValue(), which may replace the
        // pending one. With value 20, pending 90 and a new range of 0 to 50, the value stays 20
        // and 50 is set as pending, so the user's unapplied edit is kept as far as the range
        // allows.
        const bool dirty = this->isDirty();
        const ValueType pending = adjustValue(this->m_volatileValue);
        this->setValue(this->m_value);
        if (dirty)
            this->setVolatileValue(pending);
    }
}

template<typename ValueType, typename SpinBox>
void NumberAspect<ValueType, SpinBox>::setSingleStep(ValueType step)
{
    m_singleStep = step;
    setupSpinBoxes();
}

template<typename ValueType, typename SpinBox>
void NumberAspect<ValueType, SpinBox>::setPrefix(const QString &prefix)
{
    // Prefix and suffix are only stored. Boxes made later show them, and existing ones take them
    // up the next time setupSpinBoxes() runs, as it does for a new range or step.
    m_prefix = prefix;
}

template<typename ValueType, typename SpinBox>
void NumberAspect<ValueType, SpinBox>::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
}

template<typename ValueType, typename SpinBox>
ValueType NumberAspect<ValueType, SpinBox>::adjustValue(const ValueType &value) const
{
    return qBound(m_minimum, value, m_maximum);
}

template<typename ValueType, typename SpinBox>
void NumberAspect<ValueType, SpinBox>::setupSpinBoxes()
{
    prune(m_spinBoxes);
    for (const QPointer<SpinBox> &box : std::as_const(m_spinBoxes))
        setupSpinBox(box);
}

template<typename ValueType, typename SpinBox>
void NumberAspect<ValueType, SpinBox>::addToLayoutImpl(Layouting::Layout &parent)
{
    auto box = new SpinBox;
    // The box gets its range and value before it is connected, so the set-up does not reach
    // setVolatileValue().
    setupSpinBox(box);
    m_spinBoxes.append(box);
    this->registerSubWidget(box);
    this->addLabeledItem(parent, box);
    QObject::connect(box, &SpinBox::valueChanged, this, [this](auto value) {
        this->setVolatileValue(ValueType(value));
    });
}

template<typename ValueType, typename SpinBox>
void NumberAspect<ValueType, SpinBox>::volatileValueToWidgets()
{
    prune(m_spinBoxes);
    for (const QPointer<SpinBox> &box : std::as_const(m_spinBoxes)) {
        // The box may clamp or round what it is given. With its signals blocked, the altered
        // number stays in the display and the aspect keeps the exact value.
        const QSignalBlocker blocker(box);
        box->setValue(toSpinBoxValue(this->m_volatileValue));
    }
}

// The member templates are defined in this source file, so other files can link only against the
// combinations instantiated here. A further number type needs its own line, placed after the
// definitions.
template class NumberAspect<qint64, QSpinBox>;
template class NumberAspect<double, QDoubleSpinBox>;

} // namespace Internal

// IntegerAspect

IntegerAspect::IntegerAspect(AspectContainer *container)
    : NumberAspect(container)
{}

IntegerAspect::~IntegerAspect() = default;

void IntegerAspect::setSpecialValueText(const QString &text)
{
    m_specialValueText = text;
}

void IntegerAspect::setupSpinBox(QSpinBox *box) const
{
    // Changing the range can change the box's value, and on a connected box that would be taken
    // for an edit.
    const QSignalBlocker blocker(box);
    // The range has to come before the value: a new spin box allows 0 to 99, so a value of 500 set
    // first would end up as 99.
    box->setRange(toSpinBoxValue(m_minimum), toSpinBoxValue(m_maximum));
    // A step of zero or below, or one that is cut to that, becomes 1, so the arrows keep working.
    box->setSingleStep(qMax(1, toSpinBoxValue(m_singleStep)));
    box->setPrefix(m_prefix);
    box->setSuffix(m_suffix);
    // Qt shows this text in place of the number while the box is at its minimum. An empty text
    // turns that off.
    box->setSpecialValueText(m_specialValueText);
    box->setValue(toSpinBoxValue(m_volatileValue));
}

// DoubleAspect

DoubleAspect::DoubleAspect(AspectContainer *container)
    : NumberAspect(container)
{}

DoubleAspect::~DoubleAspect() = default;

void DoubleAspect::setDecimals(int decimals)
{
    m_decimals = qMax(0, decimals);
    setupSpinBoxes();
}

void DoubleAspect::setupSpinBox(QDoubleSpinBox *box) const
{
    // An unbounded range would make the box as wide as the longest double.
    constexpr double widgetLimit = 1e12;
    const QSignalBlocker blocker(box);
    // Decimals come first because the box rounds its range and its value to them. With two
    // decimals set after a value of 0.125, the digits would already have been cut to the earlier
    // setting.
    box->setDecimals(m_decimals);
    box->setRange(qMax(m_minimum, -widgetLimit), qMin(m_maximum, widgetLimit));
    box->setSingleStep(m_singleStep);
    box->setPrefix(m_prefix);
    box->setSuffix(m_suffix);
    box->setValue(m_volatileValue);
}

// StringAspect

StringAspect::StringAspect(AspectContainer *container)
    : TypedAspect<QString>(container)
{}

StringAspect::~StringAspect() = default;

void StringAspect::setDisplayStyle(DisplayStyle style)
{
    // Read when the aspect is added to a layout and again in commitHistory(), so it should be set
    // before either.
    m_displayStyle = style;
}

void StringAspect::setPlaceHolderText(const QString &placeHolderText)
{
    m_placeHolderText = placeHolderText;
    prune(m_lineEdits);
    for (const QPointer<QLineEdit> &edit : std::as_const(m_lineEdits))
        edit->setPlaceholderText(placeHolderText);
    prune(m_textEdits);
    for (const QPointer<QTextEdit> &edit : std::as_const(m_textEdits))
        edit->setPlaceholderText(placeHolderText);
}

void StringAspect::setHistoryCompleter(const Key &historyKey)
{
    // The completer is attached when the line edit is made, so the key has to be set before
    // addToLayout(). An empty key means no history.
    m_historyKey = historyKey;
}

QString StringAspect::expandedValue() const
{
    // Expands the applied value, not the pending text in the widgets.
    return macroExpander()->expand(m_value);
}

bool StringAspect::apply()
{
    const bool changedValue = TypedAspect<QString>::apply();
    // An auto-applying field applies every keystroke; its history is recorded when the edit
    // is finished instead, so that partial words do not fill the list.
    if (changedValue && !isAutoApply())
        commitHistory(m_value);
    return changedValue;
}

void StringAspect::commitHistory(const QString &text)
{
    // Only the plain line edit records history. The password style is left out, so its text does
    // not get into the store.
    if (m_historyKey.isEmpty() || m_displayStyle != LineEditDisplay)
        return;
    Host::addHistoryEntry(m_historyKey, text);
    prune(m_lineEdits);
    for (const QPointer<QLineEdit> &edit : std::as_const(m_lineEdits)) {
        // Each open line edit has a completer of its own, which has to reload before it can offer
        // the new entry. The cast passes over an edit with no completer or another kind.
        if (auto completer = qobject_cast<HistoryCompleter *>(edit->completer()))
            completer->reload();
    }
}

void StringAspect::addToLayoutImpl(Layouting::Layout &parent)
{
    switch (m_displayStyle) {
    case LabelDisplay: {
        auto label = new QLabel(m_volatileValue);
        // The value is shown literally, even if it contains something that looks like markup.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_labels.append(label);
        registerSubWidget(label);
        addLabeledItem(parent, label);
        break;
    }
    case LineEditDisplay:
    case PasswordLineEditDisplay: {
        auto edit = new QLineEdit;
        edit->setText(m_volatileValue);
        edit->setPlaceholderText(m_placeHolderText);
        if (m_displayStyle == PasswordLineEditDisplay) {
            // This branch comes before the history test, so a password field gets no completer
            // even when a history key is set.
            edit->setEchoMode(QLineEdit::Password);
            edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        } else if (!m_historyKey.isEmpty()) {
            edit->setCompleter(new HistoryCompleter(m_historyKey, edit));
        }
        m_lineEdits.append(edit);
        registerSubWidget(edit);
        addLabeledItem(parent, edit);
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            setVolatileValue(text);
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // A line edit can also finish editing while read-only, by losing the focus for
            // instance. Its text was not entered there, so it is not recorded.
            if (!edit->isReadOnly())
                commitHistory(edit->text());
        });
        break;
    }
    case TextEditDisplay: {
        auto edit = new QTextEdit;
        // Pasted text loses its formatting, in keeping with the plain text that is read back
        // below.
        edit->setAcceptRichText(false);
        edit->setPlainText(m_volatileValue);
        edit->setPlaceholderText(m_placeHolderText);
        m_textEdits.append(edit);
        registerSubWidget(edit);
        addLabeledItem(parent, edit);
        // textChanged of a QTextEdit carries no text, so it is read from the widget. The lambda
        // runs only on a signal of that widget, which keeps the captured pointer valid.
        connect(edit, &QTextEdit::textChanged, this, [this, edit] {
            setVolatileValue(edit->toPlainText());
        });
        break;
    }
    }
}

void StringAspect::volatileValueToWidgets()
{
    prune(m_labels);
    for (const QPointer<QLabel> &label : std::as_const(m_labels))
        label->setText(m_volatileValue);
    prune(m_lineEdits);
    for (const QPointer<QLineEdit> &edit : std::as_const(m_lineEdits)) {
        // setText() puts the cursor at the end and clears the undo history. Leaving a matching
        // field alone keeps both for the one the user is typing in.
        if (edit->text() != m_volatileValue) {
            const QSignalBlocker blocker(edit);
            edit->setText(m_volatileValue);
        }
    }
    prune(m_textEdits);
    for (const QPointer<QTextEdit> &edit : std::as_const(m_textEdits)) {
        // The same holds for the text edit, where setPlainText() would reset cursor and undo
        // history on a keystroke.
        if (edit->toPlainText() != m_volatileValue) {
            const QSignalBlocker blocker(edit);
            edit->setPlainText(m_volatileValue);
        }
    }
}

// FilePathAspect

FilePathAspect::FilePathAspect(AspectContainer *container)
    : TypedAspect<QString>(container)
{}

FilePathAspect::~FilePathAspect() = default;

FilePath FilePathAspect::expandedValue() const
{
    const QString expanded = macroExpander()->expand(m_value);
    // Macros are expanded before the text is read as a path, since a macro may supply its
    // beginning. An empty result gives an empty path without going through fromUserInput().
    return expanded.isEmpty() ? FilePath() : FilePath::fromUserInput(expanded);
}

void FilePathAspect::setExpectedKind(PathChooser::Kind kind)
{
    m_expectedKind = kind;
    prune(m_choosers);
    for (const QPointer<PathChooser> &chooser : std::as_const(m_choosers))
        chooser->setExpectedKind(kind);
}

void FilePathAspect::setPlaceHolderText(const QString &placeHolderText)
{
    m_placeHolderText = placeHolderText;
    prune(m_choosers);
    for (const QPointer<PathChooser> &chooser : std::as_const(m_choosers))
        chooser->setPlaceholderText(placeHolderText);
}

void FilePathAspect::setHistoryCompleter(const Key &historyKey)
{
    m_historyKey = historyKey;
}

void FilePathAspect::addToLayoutImpl(Layouting::Layout &parent)
{
    auto chooser = new PathChooser;
    chooser->setExpectedKind(m_expectedKind);
    // Without a placeholder of its own, the field shows the default path as a hint of what applies
    // when it is left empty.
    chooser->setPlaceholderText(m_placeHolderText.isEmpty() ? m_defaultValue : m_placeHolderText);
    chooser->setText(m_volatileValue);
    if (!m_historyKey.isEmpty())
        chooser->lineEdit()->setCompleter(new HistoryCompleter(m_historyKey, chooser));
    m_choosers.append(chooser);
    registerSubWidget(chooser);
    addLabeledItem(parent, chooser);
    connect(chooser, &PathChooser::textChanged, this, [this](const QString &text) {
        setVolatileValue(text);
    });
    // Finished edits go into the history here, so partly typed paths do not. Text changes set the
    // pending value separately, through the connection above.
    connect(chooser, &PathChooser::editingFinished, this, [this, chooser] {
        if (!m_historyKey.isEmpty())
            Host::addHistoryEntry(m_historyKey, chooser->text());
    });
}

void FilePathAspect::volatileValueToWidgets()
{
    prune(m_choosers);
    for (const QPointer<PathChooser> &chooser : std::as_const(m_choosers)) {
        // Only a chooser whose text differs is written to, so the one being edited is not
        // disturbed.
        if (chooser->text() != m_volatileValue) {
            const QSignalBlocker blocker(chooser);
            chooser->setText(m_volatileValue);
        }
    }
}

// AspectContainer

AspectContainer::AspectContainer()
    : d(std::make_unique<Internal::AspectContainerPrivate>())
{}

AspectContainer::~AspectContainer()
{
    // The links are cleared before anything is deleted. Otherwise each deleted aspect would call
    // unregisterAspect() on a container that is being destroyed and change its lists on the way.
    // Aspects not owned live on without a container.
    const QList<BaseAspect *> owned = d->owned;
    d->owned.clear();
    for (BaseAspect *aspect : std::as_const(d->aspects))
        aspect->d->container = nullptr;
    d->aspects.clear();
    qDeleteAll(owned);
}

void AspectContainer::registerAspect(BaseAspect *aspect, bool takeOwnership)
{
    // A second registration is ignored entirely, so takeOwnership has an effect only on the first
    // one.
    if (!aspect || d->aspects.contains(aspect))
        return;
    // An aspect belongs to one container at a time. Leaving the earlier one also ends that one's
    // ownership, so it is not deleted twice.
    if (aspect->d->container && aspect->d->container != this)
        aspect->d->container->unregisterAspect(aspect);
    aspect->d->container = this;
    // The container's setting overrides whatever the aspect had before.
    aspect->setAutoApply(d->autoApply);
    d->aspects.append(aspect);
    if (takeOwnership)
        d->owned.append(aspect);
    connect(aspect, &BaseAspect::changed, this, [this] {
        if (d->inApply)
            d->changedDuringApply = true;
        else
            emit changed();
    });
    // Pending changes are passed on one by one, also during apply(). Only changed() is held back
    // and merged.
    connect(
        aspect, &BaseAspect::volatileValueChanged, this, &AspectContainer::volatileValueChanged);
}

void AspectContainer::unregisterAspect(BaseAspect *aspect)
{
    d->aspects.removeAll(aspect);
    // The container gives up ownership without deleting, so a caller who takes out an owned aspect
    // becomes responsible for it.
    d->owned.removeAll(aspect);
    disconnect(aspect, nullptr, this, nullptr);
    aspect->d->container = nullptr;
}

QList<BaseAspect *> AspectContainer::aspects() const
{
    return d->aspects;
}

BaseAspect *AspectContainer::aspect(const Key &settingsKey) const
{
    for (BaseAspect *aspect : std::as_const(d->aspects)) {
        // The first match in registration order wins. An empty key finds the first aspect that has
        // no key.
        if (aspect->settingsKey() == settingsKey)
            return aspect;
    }
    return nullptr;
}

AspectContainer::const_iterator AspectContainer::begin() const
{
    // The iterators point into the live list, so registering or unregistering an aspect during a
    // loop over the container invalidates them.
    return d->aspects.cbegin();
}

AspectContainer::const_iterator AspectContainer::end() const
{
    return d->aspects.cend();
}

void AspectContainer::readSettings()
{
    QtcSettings *settings = BaseAspect::qtcSettings();
    // The aspects fetch the settings object themselves, so the group reaches them only if the
    // provider hands out the same object each time. The group has to be closed again, or it would
    // prefix every later access.
    if (!d->settingsGroup.isEmpty())
        settings->beginGroup(d->settingsGroup);
    for (BaseAspect *aspect : std::as_const(d->aspects))
        aspect->readSettings();
    if (!d->settingsGroup.isEmpty())
        settings->endGroup();
}

void AspectContainer::writeSettings() const
{
    QtcSettings *settings = BaseAspect::qtcSettings();
    if (!d->settingsGroup.isEmpty())
        settings->beginGroup(d->settingsGroup);
    for (BaseAspect *aspect : std::as_const(d->aspects))
        aspect->writeSettings();
    if (!d->settingsGroup.isEmpty())
        settings->endGroup();
    // sync() writes the values out. It comes before the status check, since an error in writing
    // shows up only then.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        qWarning("Could not write the settings file \"%s\".", qPrintable(settings->fileName()));
}

void AspectContainer::setSettingsGroup(const Key &group)
{
    d->settingsGroup = group;
}

Key AspectContainer::settingsGroup() const
{
    return d->settingsGroup;
}

void AspectContainer::apply()
{
    d->inApply = true;
    d->changedDuringApply = false;
    // A copy, because a handler of an aspect's signal may register or unregister aspects while the
    // loop runs.
    const QList<BaseAspect *> aspects = d->aspects;
    for (BaseAspect *aspect : aspects)
        aspect->apply();
    // Reset before the signals go out, so changes that a handler of changed() makes are announced
    // directly and not swallowed.
    d->inApply = false;
    if (d->changedDuringApply) {
        d->changedDuringApply = false;
        emit changed();
    }
    // Sent even when no value changed, unlike changed().
    emit applied();
}

void AspectContainer::cancel()
{
    const QList<BaseAspect *> aspects = d->aspects;
    for (BaseAspect *aspect : aspects)
        aspect->cancel();
}

bool AspectContainer::isDirty() const
{
    for (BaseAspect *aspect : std::as_const(d->aspects)) {
        if (aspect->isDirty())
            return true;
    }
    return false;
}

void AspectContainer::fromMap(const Store &map)
{
    for (BaseAspect *aspect : std::as_const(d->aspects))
        aspect->fromMap(map);
    // The aspects take their values quietly, so this signal is what tells listeners that the map
    // has been read. Aspects without an entry in it are at their defaults by now.
    emit fromMapFinished();
}

void AspectContainer::toMap(Store &map) const
{
    // Entries under keys that no aspect here uses stay in the map.
    for (BaseAspect *aspect : std::as_const(d->aspects))
        aspect->toMap(map);
}

void AspectContainer::setAutoApply(bool on)
{
    // Kept as well as passed on, because registerAspect() hands it to aspects that join later.
    d->autoApply = on;
    for (BaseAspect *aspect : std::as_const(d->aspects))
        aspect->setAutoApply(on);
}

bool AspectContainer::isAutoApply() const
{
    return d->autoApply;
}

void AspectContainer::setDisplayName(const QString &displayName)
{
    d->displayName = displayName;
}

QString AspectContainer::displayName() const
{
    return d->displayName;
}

void AspectContainer::setLayouter(const Layouter &layouter)
{
    // Only stored here; layouter() gives it back to whoever builds the page.
    d->layouter = layouter;
}

AspectContainer::Layouter AspectContainer::layouter() const
{
    return d->layouter;
}

void AspectContainer::setMacroExpander(MacroExpander *expander)
{
    // Reaches only the aspects registered so far. One that joins later keeps its own expander, or
    // the global one.
    for (BaseAspect *aspect : std::as_const(d->aspects))
        aspect->setMacroExpander(expander);
}

void AspectContainer::setEnabled(bool enabled)
{
    // Likewise applied once to the present aspects and not remembered. An aspect with an enabler
    // changes again when its checker's pending value is next shown.
    for (BaseAspect *aspect : std::as_const(d->aspects))
        aspect->setEnabled(enabled);
}

} // namespace Utils
