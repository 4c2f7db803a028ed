/*
 * Checks the settings aspects of the Utils library by driving them from code and through real
 * widgets, then comparing values, signals, widget state and stored settings. Most tests build a
 * local Settings container, often lay its aspects out on a page, make an edit and look at two
 * values: the pending (volatile) one and the applied one. Edits reach the applied value through
 * apply(), or at once when auto-apply is on. The tests share one settings store, the one the host
 * hands out, so init() empties it before each run. Data functions feed rows to the test of the
 * same name, and aspectOf() turns a row's kind into an aspect.
 */
#include <coreplugin/icore.h>
#include <utils/aspects.h>
#include <utils/historycompleter.h>
#include <utils/host/historystore.h>
#include <utils/layoutbuilder.h>
#include <utils/macroexpander.h>
#include <utils/qtcsettings.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace Utils;

namespace {

// A small container holding one aspect of each value type, with keys and defaults.
class Settings final : public AspectContainer
{
public:
    // The aspects are members with initializers, so they exist and are registered with the
    // container before this body runs. That is why setAutoApply() at the end can reach all five of
    // them.
    explicit Settings(bool autoApply = false)
    {
        flag.setSettingsKey("Test.flag");
        flag.setLabelText("Flag");
        flag.setDefaultValue(true);

        count.setSettingsKey("Test.count");
        count.setLabelText("Count:");
        // Several tests rely on these bounds: a stored 5000 becomes 100, a stored -30 becomes -1.
        // The default of 10 lies inside, so it is not altered by the range.
        count.setRange(-1, 100);
        count.setDefaultValue(10);

        ratio.setSettingsKey("Test.ratio");
        ratio.setLabelText("Ratio:");
        ratio.setRange(0, 2);
        ratio.setSingleStep(0.1);
        ratio.setDefaultValue(0.5);

        text.setSettingsKey("Test.text");
        text.setLabelText("Text:");
        text.setDisplayStyle(StringAspect::LineEditDisplay);
        text.setDefaultValue("default");

        path.setSettingsKey("Test.path");
        path.setLabelText("Path:");
        path.setDefaultValue("/tmp");

        setAutoApply(autoApply);
    }

    // Passing this registers the aspect with the container. The container reports its aspects in
    // the order of these declarations, so reordering them breaks
    // containerListsAspectsInDeclarationOrder().
    BoolAspect flag{this};
    IntegerAspect count{this};
    DoubleAspect ratio{this};
    StringAspect text{this};
    FilePathAspect path{this};
};

// Maps the kind column of the data tables to a member. A name that matches none of the four
// strings yields the path aspect, so a new kind needs its own branch here or in the test that uses
// it.
BaseAspect *aspectOf(Settings &settings, const QString &kind)
{
    if (kind == "bool")
        return &settings.flag;
    if (kind == "integer")
        return &settings.count;
    if (kind == "double")
        return &settings.ratio;
    if (kind == "string")
        return &settings.text;
    return &settings.path;
}

// Builds the aspect's widgets the way an options page does, in a widget the test owns.
std::unique_ptr<QWidget> layOut(std::initializer_list<Layouting::Item> items)
{
    // The returned widget owns what is laid out in it, so dropping the pointer destroys the
    // editors too. It is not shown, so tests that depend on visibility build their own page and
    // call show().
    auto widget = std::make_unique<QWidget>();
    Layouting::Column(items).attachTo(widget.get());
    return widget;
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot named after a test with
// _data added fills the table for that test and is not run as a test itself.
class tst_Aspects : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so nothing stored by one row
    // is seen by the next. sync() writes the emptied state to the file as well, which matters to
    // the tests that open the file through a second settings object.
    void init()
    {
        QtcSettings *settings = Core::ICore::settings();
        settings->clear();
        settings->sync();
    }

    // Compares pointers, not contents. The other tests lean on this identity: they write to or
    // look into the host store directly and expect readSettings() and writeSettings() to use the
    // same object.
    void aspectsUseTheHostSettingsStore()
    {
        QCOMPARE(BaseAspect::qtcSettings(), Core::ICore::settings());
    }

    // The same order has to come out of aspects() and of the container's iterators, and a lookup
    // by settings key has to give the very member that carries the key.
    void containerListsAspectsInDeclarationOrder()
    {
        Settings settings;
        const QList<BaseAspect *> expected{
            &settings.flag, &settings.count, &settings.ratio, &settings.text, &settings.path};
        QCOMPARE(settings.aspects(), expected);
        QList<BaseAspect *> iterated;
        for (BaseAspect *aspect : settings)
            iterated.append(aspect);
        QCOMPARE(iterated, expected);
        QCOMPARE(settings.aspect("Test.ratio"), &settings.ratio);

        {
            // An aspect created with a container as parent is added to it, giving 5 + 1 = 6. When
            // the block ends the aspect must take itself out again, or the container would be left
            // with a dangling pointer.
            StringAspect temporary(&settings);
            QCOMPARE(settings.aspects().size(), 6);
        }
        QCOMPARE(settings.aspects(), expected);
    }

    // Each edited value differs from the default given to the Settings member, otherwise the
    // aspect would not become dirty. The default column has to be kept in step with the Settings
    // constructor.
    void pendingValueTakesEffectOnlyOnApply_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<QVariant>("edited");

        QTest::newRow("bool") << "bool" << QVariant(true) << QVariant(false);
        QTest::newRow("integer") << "integer" << QVariant(qint64(10)) << QVariant(qint64(42));
        QTest::newRow("double") << "double" << QVariant(0.5) << QVariant(1.5);
        QTest::newRow("string") << "string" << QVariant("default") << QVariant("edited");
        QTest::newRow("path") << "path" << QVariant("/tmp") << QVariant("/var");
    }

    // Follows one edit through both stages. For the integer row, setting 42 leaves the applied
    // value at 10 with one volatileValueChanged and no changed signal; apply() then moves 42
    // across and emits changed once on the aspect and once on the container.
    void pendingValueTakesEffectOnlyOnApply()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, defaultValue);
        QFETCH(QVariant, edited);

        Settings settings(false);
        BaseAspect *aspect = aspectOf(settings, kind);
        // The spies are attached after construction, so the signals that setting up defaults may
        // cause are not counted.
        QSignalSpy changed(aspect, &BaseAspect::changed);
        QSignalSpy volatileChanged(aspect, &BaseAspect::volatileValueChanged);
        QSignalSpy containerChanged(&settings, &AspectContainer::changed);

        aspect->setVolatileVariantValue(edited);
        QCOMPARE(aspect->volatileVariantValue(), edited);
        QCOMPARE(aspect->variantValue(), defaultValue);
        QVERIFY(aspect->isDirty());
        QVERIFY(settings.isDirty());
        QCOMPARE(volatileChanged.count(), 1);
        QCOMPARE(changed.count(), 0);

        settings.apply();
        QCOMPARE(aspect->variantValue(), edited);
        QVERIFY(!settings.isDirty());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(containerChanged.count(), 1);

        // Applying again with nothing pending announces nothing.
        settings.apply();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(containerChanged.count(), 1);
    }

    // Calls the other data function directly to get the same rows. The default column comes along
    // but is not fetched by the test below.
    void autoApplyingAspectAppliesEachEdit_data() { pendingValueTakesEffectOnlyOnApply_data(); }

    // The counterpart of the test above: no apply() is called, yet the one edit has to reach the
    // applied value, leave the aspect clean and announce itself once on both levels.
    void autoApplyingAspectAppliesEachEdit()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, edited);

        Settings settings(true);
        BaseAspect *aspect = aspectOf(settings, kind);
        QVERIFY(aspect->isAutoApply());
        QSignalSpy changed(aspect, &BaseAspect::changed);
        QSignalSpy containerChanged(&settings, &AspectContainer::changed);

        aspect->setVolatileVariantValue(edited);
        QCOMPARE(aspect->variantValue(), edited);
        QVERIFY(!aspect->isDirty());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(containerChanged.count(), 1);
    }

    // An aspect may differ from its container. The call operator reads the applied value, so text
    // gives "at once" while count still gives 10, its 7 being merely pending.
    void autoApplyCanBeSetPerAspect()
    {
        Settings settings(false);
        settings.text.setAutoApply(true);
        settings.text.setVolatileValue("at once");
        settings.count.setVolatileValue(7);
        QCOMPARE(settings.text(), QString("at once"));
        QCOMPARE(settings.count(), qint64(10));

        // Switching the container switches every aspect.
        settings.setAutoApply(true);
        for (BaseAspect *aspect : settings)
            QVERIFY(aspect->isAutoApply());
        settings.setAutoApply(false);
        for (BaseAspect *aspect : settings)
            QVERIFY(!aspect->isAutoApply());
    }

    // The first argument ties a callback to the life of an object. Auto-apply is on so that one
    // setVolatileValue() triggers both kinds of callback.
    void addOnChangedStopsWithItsGuard()
    {
        Settings settings(true);
        int calls = 0;
        auto guard = std::make_unique<QObject>();
        settings.count.addOnChanged(guard.get(), [&calls] { ++calls; });
        int volatileCalls = 0;
        settings.count.addOnVolatileValueChanged(guard.get(),
                                                 [&volatileCalls] { ++volatileCalls; });
        settings.count.setVolatileValue(11);
        QCOMPARE(calls, 1);
        QCOMPARE(volatileCalls, 1);
        // Destroying the guard has to end the connection. The value still goes on to 12, but the
        // counter stays at 1.
        guard.reset();
        settings.count.setVolatileValue(12);
        QCOMPARE(calls, 1);
    }

    // Edits two fields through their widgets, then checks that cancel() copies the applied values
    // back into the pending ones and into the widgets.
    void cancelDropsPendingEditsAndRestoresWidgets()
    {
        Settings settings(false);
        auto page = layOut({settings.text, settings.flag});
        auto edit = page->findChild<QLineEdit *>();
        auto box = page->findChild<QCheckBox *>();
        QVERIFY(edit && box);

        // Selecting the text first makes the typing replace "default"; without it the new
        // characters would be added to the old text.
        edit->selectAll();
        QTest::keyClicks(edit, "typed");
        box->click();
        QCOMPARE(settings.text.volatileValue(), QString("typed"));
        QCOMPARE(settings.flag.volatileValue(), false);
        QCOMPARE(settings.text(), QString("default"));

        // Created after the edits, so it counts what cancel() does and nothing before. Dropping an
        // edit changes no applied value and must therefore not emit changed.
        QSignalSpy changed(&settings, &AspectContainer::changed);
        settings.cancel();
        QCOMPARE(settings.text.volatileValue(), QString("default"));
        QCOMPARE(edit->text(), QString("default"));
        QVERIFY(box->isChecked());
        QVERIFY(!settings.isDirty());
        QCOMPARE(changed.count(), 0);
    }

    // There are three values in play: default, applied and pending. setDefaultValue(5) moves all
    // three, setValue(8) moves the applied and the pending one.
    void setValueSetsBothAndDefaultSetsAllThree()
    {
        IntegerAspect aspect;
        aspect.setDefaultValue(5);
        QCOMPARE(aspect.defaultValue(), qint64(5));
        QCOMPARE(aspect.value(), qint64(5));
        QCOMPARE(aspect.volatileValue(), qint64(5));

        aspect.setAutoApply(false);
        // Leaves a pending 6 behind on purpose. The setValue(8) that follows has to overwrite it,
        // so that the aspect ends up clean and not with 8 applied and 6 waiting.
        aspect.setVolatileValue(6);
        QSignalSpy changed(&aspect, &BaseAspect::changed);
        aspect.setValue(8);
        QCOMPARE(aspect(), qint64(8));
        QCOMPARE(aspect.volatileValue(), qint64(8));
        QVERIFY(!aspect.isDirty());
        QCOMPARE(changed.count(), 1);
    }

    // The path row passes a string, since the path aspect exposes its variant value as text, and
    // the new values all differ from the defaults so that a missed update shows.
    void setValueBeQuietEmitsNothingButShowsTheValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("newValue");
        QTest::newRow("bool") << "bool" << QVariant(false);
        QTest::newRow("integer") << "integer" << QVariant::fromValue<qint64>(42);
        QTest::newRow("double") << "double" << QVariant(1.5);
        QTest::newRow("string") << "string" << QVariant(QString("quiet"));
        QTest::newRow("path") << "path" << QVariant(QString("/var"));
    }

    // Runs each kind with auto-apply off and on, because a quiet change has to stay silent on
    // either route. Both the applied and the pending value must take the new value.
    void setValueBeQuietEmitsNothingButShowsTheValue()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, newValue);
        for (const bool autoApply : {false, true}) {
            Settings settings(autoApply);
            BaseAspect *aspect = aspectOf(settings, kind);
            // The page is made before the quiet call. Widgets made afterwards would pick up the
            // value on creation and prove nothing about refreshing. The checks below look for a
            // line edit last, because a spin box contains a line edit of its own.
            auto page = layOut({*aspect});
            QSignalSpy changed(aspect, &BaseAspect::changed);
            QSignalSpy edited(aspect, &BaseAspect::volatileValueChanged);
            QSignalSpy containerChanged(&settings, &AspectContainer::changed);
            QSignalSpy containerEdited(&settings, &AspectContainer::volatileValueChanged);

            aspect->setVariantValue(newValue, BaseAspect::BeQuiet);

            QCOMPARE(aspect->variantValue(), newValue);
            QCOMPARE(aspect->volatileVariantValue(), newValue);
            // Counts cannot be negative, so a sum of zero means that neither signal was emitted.
            QCOMPARE(changed.count() + edited.count(), 0);
            QCOMPARE(containerChanged.count() + containerEdited.count(), 0);
            // The widgets show it all the same.
            if (auto box = page->findChild<QCheckBox *>())
                QCOMPARE(box->isChecked(), newValue.toBool());
            else if (auto spin = page->findChild<QSpinBox *>())
                QCOMPARE(spin->value(), newValue.toInt());
            else if (auto spin = page->findChild<QDoubleSpinBox *>())
                QCOMPARE(spin->value(), newValue.toDouble());
            else
                QCOMPARE(page->findChild<QLineEdit *>()->text(), newValue.toString());
        }

        // The typed call, as plug-in code writes it; without BeQuiet it is announced.
        Settings settings;
        QSignalSpy changed(&settings.count, &BaseAspect::changed);
        settings.count.setValue(7, BaseAspect::BeQuiet);
        QCOMPARE(settings.count(), qint64(7));
        QCOMPARE(changed.count(), 0);
        settings.count.setValue(8);
        QCOMPARE(changed.count(), 1);
    }

    // Writes four changed values, leaves path at its default, and reads everything back into a
    // second container. The default itself is not written, so a key's absence from the store
    // stands for "use the default".
    void settingsRoundTripAndDefaultsAreNotStored()
    {
        {
            Settings settings;
            // The store is empty here, so reading leaves the defaults in place and mirrors the
            // usual order of read, change, write.
            settings.readSettings();
            settings.flag.setValue(false);
            settings.count.setValue(-1);
            settings.ratio.setValue(1.7);
            // The comma is deliberate. In an INI file an unquoted comma separates list items, so
            // the text has to be quoted on writing to come back as one string.
            settings.text.setValue("hello, world");
            settings.writeSettings();
        }
        QtcSettings *store = Core::ICore::settings();
        // Keys are used as they are, without any group.
        QVERIFY(store->contains("Test.flag"));
        QVERIFY(store->contains("Test.count"));
        QVERIFY(store->contains("Test.ratio"));
        QVERIFY(store->contains("Test.text"));
        QVERIFY(!store->contains("Test.path"));

        // What a new process sees: the same file read afresh.
        QtcSettings fresh(store->fileName(), QSettings::IniFormat);
        QCOMPARE(fresh.value("Test.text").toString(), QString("hello, world"));

        Settings reread;
        reread.readSettings();
        QCOMPARE(reread.flag(), false);
        QCOMPARE(reread.count(), qint64(-1));
        QCOMPARE(reread.ratio(), 1.7);
        QCOMPARE(reread.text(), QString("hello, world"));
        QCOMPARE(reread.path.value(), QString("/tmp"));
        QVERIFY(!reread.isDirty());

        // Back to a default value: the key leaves the store.
        reread.count.setValue(10);
        // The count key was stored as -1 earlier. Writing the default 10 has to remove it rather
        // than merely skip it, or the next read would bring -1 back.
        reread.writeSettings();
        QVERIFY(!store->contains("Test.count"));
    }

    // Puts raw values in the store, lays the widgets out while the aspects still hold their
    // defaults, and then reads. The widgets must move to 33 and "stored" although the container
    // emits no changed signal.
    void readingStoredValuesIsQuietAndRefreshesWidgets()
    {
        Core::ICore::settings()->setValue("Test.count", 33);
        Core::ICore::settings()->setValue("Test.text", "stored");
        Settings settings;
        auto page = layOut({settings.count, settings.text});
        QSignalSpy changed(&settings, &AspectContainer::changed);
        settings.readSettings();
        QCOMPARE(settings.count(), qint64(33));
        QCOMPARE(page->findChild<QSpinBox *>()->value(), 33);
        QCOMPARE(page->findChild<QLineEdit *>()->text(), QString("stored"));
        QCOMPARE(changed.count(), 0);
    }

    // Two kinds of bad input are told apart. Text that is no number falls back to the default 10
    // with a warning; a number outside -1 to 100 is moved to the nearer bound, so 5000 gives 100
    // and -30 gives -1. Numbers stored as strings are accepted.
    void unreadableOrOutOfRangeStoredValues_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("warns");

        QTest::newRow("not a number") << QVariant("many") << qint64(10) << true;
        QTest::newRow("above range") << QVariant("5000") << qint64(100) << false;
        QTest::newRow("below range") << QVariant(-30) << qint64(-1) << false;
        QTest::newRow("in range") << QVariant("77") << qint64(77) << false;
    }

    void unreadableOrOutOfRangeStoredValues()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, expected);
        QFETCH(bool, warns);
        Core::ICore::settings()->setValue("Test.count", stored);
        Settings settings;
        // The expectation has to be set up before readSettings() prints the message. Qt Test also
        // fails the test if an announced message does not arrive, so this checks that the warning
        // is given and names the key.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Test.count"));
        settings.readSettings();
        QCOMPARE(settings.count(), expected);
    }

    // toMap() writes the two changed aspects and leaves out flag, count and path, which still hold
    // their defaults.
    void mapRoundTripLeavesOutDefaults()
    {
        Settings settings;
        settings.text.setValue("changed");
        settings.ratio.setValue(2.0);
        Store map;
        settings.toMap(map);
        QCOMPARE(map.keys(), (QList<Key>{"Test.ratio", "Test.text"}));

        Settings other;
        // Gives count a value other than its default before loading. The map has no entry for it,
        // so fromMap() must bring it from 50 back to 10 rather than leave it alone.
        other.count.setValue(50);
        QSignalSpy fromMapFinished(&other, &AspectContainer::fromMapFinished);
        other.fromMap(map);
        QCOMPARE(other.text(), QString("changed"));
        QCOMPARE(other.ratio(), 2.0);
        // A key missing from the map means the default.
        QCOMPARE(other.count(), qint64(10));
        QCOMPARE(fromMapFinished.count(), 1);
    }

    // The last two rows catch clamping done after a cut to 32 bits. The low 32 bits of 2^40 are 0
    // and those of the largest qint64 read as -1, and both would pass as in range; clamping in 64
    // bits gives 100.
    void rangesClampValues_data()
    {
        QTest::addColumn<qint64>("input");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("inside") << qint64(50) << qint64(50);
        QTest::newRow("minimum") << qint64(-1) << qint64(-1);
        QTest::newRow("below") << qint64(-2) << qint64(-1);
        QTest::newRow("above") << qint64(101) << qint64(100);
        QTest::newRow("beyond int") << (qint64(1) << 40) << qint64(100);
        QTest::newRow("huge") << std::numeric_limits<qint64>::max() << qint64(100);
    }

    // Sends the same number through three entry points, the typed setter, the pending setter and
    // the variant setter, since each has to clamp on its own.
    void rangesClampValues()
    {
        QFETCH(qint64, input);
        QFETCH(qint64, expected);
        Settings settings;
        settings.count.setValue(input);
        QCOMPARE(settings.count(), expected);
        settings.count.setVolatileValue(input);
        QCOMPARE(settings.count.volatileValue(), expected);
        settings.count.setVariantValue(QVariant::fromValue(input));
        QCOMPARE(settings.count(), expected);
    }

    // Checks that the range and step of an aspect arrive at its boxes, and that what the boxes let
    // through stays inside the range.
    void spinBoxesKeepToTheRange()
    {
        Settings settings;
        auto page = layOut({settings.count, settings.ratio});
        auto intBox = page->findChild<QSpinBox *>();
        auto doubleBox = page->findChild<QDoubleSpinBox *>();
        QVERIFY(intBox && doubleBox);
        QCOMPARE(intBox->minimum(), -1);
        QCOMPARE(intBox->maximum(), 100);
        QCOMPARE(doubleBox->maximum(), 2.0);
        QCOMPARE(doubleBox->singleStep(), 0.1);

        // How many of the typed digits survive is up to the box, which refuses keys that would
        // lead past its maximum. The check therefore asks for a value within the bound and not for
        // an exact number.
        intBox->selectAll();
        QTest::keyClicks(intBox, "999");
        QVERIFY(settings.count.volatileValue() <= 100);
        intBox->setValue(-50);
        QCOMPARE(settings.count.volatileValue(), qint64(-1));

        doubleBox->setValue(1.2);
        QCOMPARE(settings.ratio.volatileValue(), 1.2);
        // One step up adds the single step of 0.1, taking 1.2 to 1.3. QCOMPARE compares doubles
        // with a small tolerance, so rounding in the sum does not matter.
        QTest::keyClick(doubleBox, Qt::Key_Up);
        QCOMPARE(settings.ratio.volatileValue(), 1.3);
        doubleBox->setValue(7.0);
        QCOMPARE(settings.ratio.volatileValue(), 2.0);

        // Narrowing the range pulls the value in and updates the box.
        settings.count.setValue(80);
        // The value 80 lies above the new maximum, so setRange() itself has to move it to 20; no
        // apply() follows.
        settings.count.setRange(0, 20);
        QCOMPARE(settings.count(), qint64(20));
        QCOMPARE(intBox->maximum(), 20);
        QCOMPARE(intBox->value(), 20);
    }

    // The rows are written for a final range of 2 to 8. Both kinds share double columns that are
    // converted later, and equal value and pending numbers mean there is no edit. In the reversed
    // row the bounds arrive as 8 and 2, yet 9 has to become 8 and the pending 1 has to become 2.
    void narrowingTheRangeClampsValueAndPendingEdit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("pending");
        QTest::addColumn<bool>("reversedBounds");
        QTest::addColumn<double>("expectedValue");
        QTest::addColumn<double>("expectedPending");

        for (const char *kind : {"integer", "double"}) {
            QTest::addRow("%s: value above, no edit", kind)
                << kind << 9.0 << 9.0 << false << 8.0 << 8.0;
            QTest::addRow("%s: edit above, value inside", kind)
                << kind << 5.0 << 9.0 << false << 5.0 << 8.0;
            QTest::addRow("%s: value below, edit inside", kind)
                << kind << -3.0 << 4.0 << false << 2.0 << 4.0;
            QTest::addRow("%s: both inside", kind) << kind << 3.0 << 4.0 << false << 3.0 << 4.0;
            QTest::addRow("%s: bounds given the wrong way round", kind)
                << kind << 9.0 << 1.0 << true << 8.0 << 2.0;
        }
    }

    // Shrinking the range keeps the value and the pending edit apart: each is pulled inside on
    // its own, an edit stays pending, and the boxes already made show the new state.
    void narrowingTheRangeClampsValueAndPendingEdit()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(double, pending);
        QFETCH(bool, reversedBounds);
        QFETCH(double, expectedValue);
        QFETCH(double, expectedPending);

        Settings settings;
        // Hides the difference between the integer and the double aspect, so the steps below can
        // be written once. The names low and high are just positions: the reversed row passes 8
        // first and 2 second.
        const auto setRange = [&](double low, double high) {
            if (kind == "integer")
                settings.count.setRange(qint64(low), qint64(high));
            else
                settings.ratio.setRange(low, high);
        };
        const auto asNumber = [&](double number) {
            return kind == "integer" ? QVariant::fromValue(qint64(number)) : QVariant(number);
        };
        BaseAspect *aspect = aspectOf(settings, kind);
        // Widens the range first. With the ranges set in Settings the starting values would be
        // clamped too early: 9 would become 2 for the ratio, and -3 would become -1 for the count.
        setRange(-100, 100);
        aspect->setVariantValue(asNumber(value));
        // Has to come after setVariantValue(), which sets the pending value as well and would wipe
        // out the edit.
        aspect->setVolatileVariantValue(asNumber(pending));
        auto page = layOut({*aspect});
        // The common base class finds either box. It has no minimum, maximum or value functions of
        // its own, so the checks below read these through Qt properties.
        auto box = page->findChild<QAbstractSpinBox *>();
        QVERIFY(box);
        QSignalSpy changed(aspect, &BaseAspect::changed);

        if (reversedBounds)
            setRange(8, 2);
        else
            setRange(2, 8);

        QCOMPARE(aspect->variantValue(), asNumber(expectedValue));
        QCOMPARE(aspect->volatileVariantValue(), asNumber(expectedPending));
        // Dirty means that the two values still differ after clamping. With 5 applied and 9
        // pending the result is 5 and 8, still dirty; with 9 and 9 it is 8 and 8, clean.
        QCOMPARE(aspect->isDirty(), expectedValue != expectedPending);
        // The changed signal belongs to the applied value. Clamping -3 to 2 emits it once, while a
        // row in which just the pending edit is clamped emits nothing.
        QCOMPARE(changed.count(), expectedValue != value ? 1 : 0);
        QCOMPARE(box->property("minimum").toDouble(), 2.0);
        QCOMPARE(box->property("maximum").toDouble(), 8.0);
        QCOMPARE(box->property("value").toDouble(), expectedPending);
        // The default moves inside too, so a reset cannot leave the range.
        QVERIFY(aspect->defaultVariantValue().toDouble() >= 2.0);
        // Neither starting default, 10 for the count or 0.5 for the ratio, lies between 2 and 8,
        // so both kinds have something to move here.
        QVERIFY(aspect->defaultVariantValue().toDouble() <= 8.0);
    }

    // An aspect can have several sets of widgets at a time. A change made in one page goes into
    // the aspect as a pending value and from there to the other page.
    void widgetsFollowValuesBothWays()
    {
        Settings settings(false);
        settings.text.setDisplayStyle(StringAspect::LineEditDisplay);
        // The same aspect laid out twice, as when a page is built again.
        auto first = layOut({settings.text, settings.count, settings.flag, settings.path});
        auto second = layOut({settings.text, settings.count, settings.flag, settings.path});
        auto edit1 = first->findChild<QLineEdit *>();
        auto edit2 = second->findChild<QLineEdit *>();

        // The cursor stands at the end of the text after it was set, so the typed character is
        // appended.
        QTest::keyClicks(edit1, "!");
        QCOMPARE(settings.text.volatileValue(), QString("default!"));
        QCOMPARE(edit2->text(), QString("default!"));

        settings.count.setValue(3);
        QCOMPARE(first->findChild<QSpinBox *>()->value(), 3);
        QCOMPARE(second->findChild<QSpinBox *>()->value(), 3);

        // Just the pending value changes here, which is enough: the widgets mirror the pending
        // value, not the applied one.
        settings.flag.setVolatileValue(false);
        QVERIFY(!first->findChild<QCheckBox *>()->isChecked());
        QVERIFY(!second->findChild<QCheckBox *>()->isChecked());

        second->findChild<QSpinBox *>()->setValue(4);
        QCOMPARE(first->findChild<QSpinBox *>()->value(), 4);

        auto chooser = first->findChild<PathChooser *>();
        QVERIFY(chooser);
        chooser->lineEdit()->setText("/usr");
        QCOMPARE(settings.path.volatileValue(), QString("/usr"));
        QCOMPARE(second->findChild<PathChooser *>()->text(), QString("/usr"));

        // Widgets of a page that is gone are forgotten.
        first.reset();
        // The widgets of the first page are deleted by now, so updating the aspect must not touch
        // them. From here on edit1 points to a destroyed object and must not be used.
        settings.text.setValue("after");
        QCOMPARE(edit2->text(), QString("after"));
    }

    // Holds the style as an int and the widget class as a name, so rows need no registered enum
    // type; the test casts the number back.
    void stringDisplayStyles_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QByteArray>("widgetClass");
        QTest::addColumn<bool>("masked");

        QTest::newRow("label") << int(StringAspect::LabelDisplay) << QByteArray("QLabel") << false;
        QTest::newRow("line edit")
            << int(StringAspect::LineEditDisplay) << QByteArray("QLineEdit") << false;
        QTest::newRow("password") << int(StringAspect::PasswordLineEditDisplay)
                                  << QByteArray("QLineEdit") << true;
        QTest::newRow("text edit")
            << int(StringAspect::TextEditDisplay) << QByteArray("QTextEdit") << false;
    }

    // Each display style must produce its own widget class and show the value literally. The value
    // contains HTML tags so that any treatment as rich text would matter.
    void stringDisplayStyles()
    {
        QFETCH(int, style);
        QFETCH(QByteArray, widgetClass);
        QFETCH(bool, masked);

        StringAspect aspect;
        aspect.setDisplayStyle(StringAspect::DisplayStyle(style));
        aspect.setValue("<b>secret</b>");
        aspect.setPlaceHolderText("Enter here");
        auto page = layOut({aspect});
        QWidget *field = nullptr;
        // Compares exact class names, so a subclass would not count as a match.
        for (QWidget *child : page->findChildren<QWidget *>()) {
            if (child->metaObject()->className() == widgetClass)
                field = child;
        }
        QVERIFY(field);
        if (auto label = qobject_cast<QLabel *>(field)) {
            QCOMPARE(label->text(), QString("<b>secret</b>"));
            // text() returns the tags whether or not the label renders them, so the format has to
            // be checked separately to know that they are shown as plain characters.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        } else if (auto edit = qobject_cast<QLineEdit *>(field)) {
            QCOMPARE(edit->text(), QString("<b>secret</b>"));
            QCOMPARE(edit->echoMode() == QLineEdit::Password, masked);
            QCOMPARE(edit->placeholderText(), QString("Enter here"));
        } else if (auto edit = qobject_cast<QTextEdit *>(field)) {
            QCOMPARE(edit->toPlainText(), QString("<b>secret</b>"));
            // A text edit has to accept several lines and pass them on with the line break intact.
            edit->setPlainText("line 1\nline 2");
            QCOMPARE(aspect.volatileValue(), QString("line 1\nline 2"));
        }
    }

    // Read-only stops the user, not the program: keystrokes leave the pending value alone, while
    // setValue() still gets through to the field.
    void readOnlyLineEditCannotBeTyped()
    {
        StringAspect aspect;
        aspect.setDisplayStyle(StringAspect::LineEditDisplay);
        aspect.setValue("Ollama");
        aspect.setReadOnly(true);
        auto page = layOut({aspect});
        auto edit = page->findChild<QLineEdit *>();
        QVERIFY(edit->isReadOnly());
        QTest::keyClicks(edit, "xyz");
        QCOMPARE(aspect.volatileValue(), QString("Ollama"));
        // Code may still change it, and the field shows it.
        aspect.setValue("Claude");
        QCOMPARE(edit->text(), QString("Claude"));
    }

    // The kind "text" is not known to aspectOf(); the test handles it itself with a string aspect
    // shown as a text edit.
    void readOnlyEditorCannotBeEditedAndLooksIt_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"bool", "integer", "double", "string", "text", "path"})
            QTest::newRow(kind) << QString(kind);
    }

    // Plays the same user input twice, first on a read-only editor, where nothing may change, and
    // then on an editable one, where something must. The second run shows that the input is able
    // to change a value at all. Auto-apply lets the last check read the applied value without
    // calling apply().
    void readOnlyEditorCannotBeEditedAndLooksIt()
    {
        QFETCH(QString, kind);
        Settings settings(true);
        StringAspect textEdit(&settings);
        textEdit.setDisplayStyle(StringAspect::TextEditDisplay);
        textEdit.setDefaultValue("text");
        BaseAspect *aspect = kind == "text" ? &textEdit : aspectOf(settings, kind);
        const QVariant before = aspect->variantValue();
        aspect->setReadOnly(true);

        QWidget page;
        Layouting::Column{*aspect}.attachTo(&page);
        page.show();
        QWidget *editor = nullptr;
        for (QWidget *candidate : page.findChildren<QWidget *>()) {
            if (qobject_cast<QCheckBox *>(candidate) || qobject_cast<QAbstractSpinBox *>(candidate)
                || qobject_cast<QLineEdit *>(candidate) || qobject_cast<QTextEdit *>(candidate)) {
                editor = candidate;
                // Stops at the first match. A spin box has a line edit inside it, and searching on
                // could pick that instead of the box itself.
                break;
            }
        }
        QVERIFY(editor);

        // What a person would try: typing, stepping, ticking.
        const auto tryToEdit = [editor] {
            if (qobject_cast<QCheckBox *>(editor)) {
                QTest::mouseClick(editor, Qt::LeftButton);
                return;
            }
            QWidget *target = editor;
            // A text edit is a scroll area and gets its mouse events on the viewport, so the
            // double click has to be sent there. Keys still go to the editor.
            if (auto textEdit = qobject_cast<QTextEdit *>(editor))
                target = textEdit->viewport();
            QTest::keyClick(editor, Qt::Key_Up);
            QTest::keyClicks(editor, "12");
            QTest::mouseDClick(target, Qt::LeftButton);
            QTest::keyClick(editor, Qt::Key_Delete);
        };
        tryToEdit();
        QCOMPARE(aspect->volatileVariantValue(), before);
        QCOMPARE(aspect->variantValue(), before);

        // A field that cannot take input is not drawn as one that can.
        const QPalette natural = QApplication::palette(editor);
        if (qobject_cast<QCheckBox *>(editor)) {
            // QCheckBox has no read-only mode of its own, so a read-only flag is expected to show
            // as a disabled box.
            QVERIFY(!editor->isEnabled());
        } else {
            // The reference colours come from the application palette and not from the editor,
            // whose own palette is what is being checked. A read-only field takes the window
            // colour as its background, an editable one the usual base colour.
            QCOMPARE(editor->palette().color(QPalette::Base), natural.color(QPalette::Window));
            if (auto spinBox = qobject_cast<QAbstractSpinBox *>(editor))
                QCOMPARE(spinBox->buttonSymbols(), QAbstractSpinBox::NoButtons);
        }

        // Editable again, it looks and acts like any field.
        aspect->setReadOnly(false);
        if (!qobject_cast<QCheckBox *>(editor))
            QCOMPARE(editor->palette().color(QPalette::Base), natural.color(QPalette::Base));
        tryToEdit();
        // The outcome of the keys and clicks differs from widget to widget, so the test asks for a
        // different value and not for a particular one.
        QVERIFY(aspect->variantValue() != before);
    }

    // Sets the states before the widgets exist, so they must be applied when the widgets are made,
    // and changes some of them afterwards, so they must also reach widgets already there.
    void readOnlyAndHiddenStatesReachEveryWidget()
    {
        Settings settings;
        settings.flag.setReadOnly(true);
        settings.count.setReadOnly(true);
        QWidget page;
        Layouting::Column{settings.flag, settings.count}.attachTo(&page);
        // isVisible() is true only if the parents are shown as well, so the visibility checks
        // below would fail on a hidden page.
        page.show();
        auto box = page.findChild<QCheckBox *>();
        auto spin = page.findChild<QSpinBox *>();
        QVERIFY(!box->isEnabled());
        QVERIFY(spin->isReadOnly());
        // Switching enabled off and on again must not lift the read-only state. The box may be
        // enabled only when both settings allow it.
        settings.flag.setEnabled(false);
        settings.flag.setEnabled(true);
        QVERIFY(!box->isEnabled());

        settings.count.setVisible(false);
        QVERIFY(!spin->isVisible());
        // Hiding the aspect has to hide its label along with the spin box. The flag adds no label
        // here, its text being part of the check box.
        for (QLabel *label : page.findChildren<QLabel *>())
            QVERIFY(!label->isVisible());
        settings.count.setVisible(true);
        QVERIFY(spin->isVisible());
    }

    // The history is fed by finished edits and by apply(), and is read back three ways: through
    // the Host functions, from the store and from the completer's model.
    void historyIsNewestFirstWithoutDuplicates()
    {
        const Key historyKey = "Test.modelHistory";
        StringAspect aspect;
        aspect.setDisplayStyle(StringAspect::LineEditDisplay);
        aspect.setHistoryCompleter(historyKey);
        aspect.setAutoApply(false);
        auto page = layOut({aspect});
        auto edit = page->findChild<QLineEdit *>();
        QVERIFY(qobject_cast<HistoryCompleter *>(edit->completer()));

        // setText() does not emit editingFinished, which normally follows Return or a loss of
        // focus, so the signal is emitted by hand.
        const auto commit = [edit](const QString &text) {
            edit->setText(text);
            emit edit->editingFinished();
        };
        // The list grows as alpha; beta, alpha; alpha, beta. The repeated alpha moves to the front
        // instead of appearing twice, the blank entry is ignored, and gamma then goes in front,
        // which leaves gamma, alpha, beta.
        commit("alpha");
        commit("beta");
        commit("alpha");
        commit("   ");
        commit("gamma");

        const QStringList expected{"gamma", "alpha", "beta"};
        QCOMPARE(Host::historyEntries(historyKey), expected);
        QCOMPARE(
            Core::ICore::settings()->value("CompleterHistory/Test.modelHistory").toStringList(),
            expected);
        // The completer offers the list at once.
        auto model = edit->completer()->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, 0).data().toString(), QString("gamma"));

        // Applying a value typed elsewhere records it too.
        aspect.setVolatileValue("delta");
        aspect.apply();
        QCOMPARE(Host::historyEntries(historyKey).first(), QString("delta"));
    }

    // The texts contain characters with a meaning in INI files, such as commas, quotes and
    // semicolons, and one outside ASCII. A single entry is a case of its own, since a one-item
    // list is stored like a plain string and has to be turned back into a list.
    void historySurvivesTheSettingsFile_data()
    {
        QTest::addColumn<QStringList>("entered");

        QTest::newRow("one entry") << QStringList{"qwen2.5-coder:7b"};
        QTest::newRow("url") << QStringList{"http://127.0.0.1:11434", "https://x.test/v1?a=b"};
        QTest::newRow("commas and quotes")
            << QStringList{"name, with comma", "quote\"d", "semi;colon", "unicode é"};
    }

    void historySurvivesTheSettingsFile()
    {
        QFETCH(QStringList, entered);
        for (const QString &text : std::as_const(entered))
            Host::addHistoryEntry("Test.fileHistory", text);
        // Entries are added in the order given and the newest is kept first, so the stored list is
        // the reverse of the input.
        QStringList newestFirst = entered;
        std::reverse(newestFirst.begin(), newestFirst.end());

        QtcSettings fresh(Core::ICore::settings()->fileName(), QSettings::IniFormat);
        QCOMPARE(fresh.value("CompleterHistory/Test.fileHistory").toStringList(), newestFirst);
    }

    // With auto-apply on, typing "abc" applies a, ab and abc in turn. Recording every applied
    // value would fill the history with fragments, so an entry is expected only once editing is
    // finished.
    void autoApplyingFieldRecordsOnlyFinishedEdits()
    {
        StringAspect aspect;
        aspect.setDisplayStyle(StringAspect::LineEditDisplay);
        aspect.setHistoryCompleter("Test.autoHistory");
        aspect.setAutoApply(true);
        auto page = layOut({aspect});
        auto edit = page->findChild<QLineEdit *>();
        QTest::keyClicks(edit, "abc");
        QCOMPARE(aspect(), QString("abc"));
        QVERIFY(Host::historyEntries("Test.autoHistory").isEmpty());
        emit edit->editingFinished();
        QCOMPARE(Host::historyEntries("Test.autoHistory"), QStringList{"abc"});
    }

    // Adds the numbers 0 to maximum + 9. The ten oldest have to fall out, which leaves exactly the
    // maximum number of entries with maximum + 9 at the front.
    void historyIsBounded()
    {
        for (int i = 0; i < Host::maximumHistoryEntries() + 10; ++i)
            Host::addHistoryEntry("Test.bounded", QString::number(i));
        const QStringList entries = Host::historyEntries("Test.bounded");
        QCOMPARE(entries.size(), Host::maximumHistoryEntries());
        QCOMPARE(entries.first(), QString::number(Host::maximumHistoryEntries() + 9));
    }

    // Asks for a history on a password field and expects the request to have no effect. Both
    // routes that record entries elsewhere, a finished edit and apply(), are tried, and the store
    // must not even contain the key.
    void passwordFieldsKeepNoHistory()
    {
        StringAspect aspect;
        aspect.setDisplayStyle(StringAspect::PasswordLineEditDisplay);
        aspect.setHistoryCompleter("Test.secretHistory");
        auto page = layOut({aspect});
        auto edit = page->findChild<QLineEdit *>();
        QVERIFY(!edit->completer());
        edit->setText("sk-123");
        emit edit->editingFinished();
        aspect.apply();
        QVERIFY(Host::historyEntries("Test.secretHistory").isEmpty());
        QVERIFY(!Core::ICore::settings()->contains("CompleterHistory/Test.secretHistory"));
    }

    // A set variable is replaced and an unset one becomes empty, so a, the macro and b give "ab".
    // Macros that are unknown or lack the closing brace stay as written. In the last row the
    // variable's value is the macro itself, so a result that was expanded again would not come to
    // an end.
    void expandedValueExpandsMacros_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "http://127.0.0.1:11434"
                               << "http://127.0.0.1:11434";
        QTest::newRow("environment") << "%{Env:TST_ASPECTS_HOST}:8080"
                                     << "example.test:8080";
        QTest::newRow("twice") << "%{Env:TST_ASPECTS_HOST}/%{Env:TST_ASPECTS_HOST}"
                               << "example.test/example.test";
        QTest::newRow("unset variable is empty") << "a%{Env:TST_ASPECTS_UNSET}b"
                                                 << "ab";
        QTest::newRow("unknown macro kept") << "%{Nope:x} %{Bare}"
                                            << "%{Nope:x} %{Bare}";
        QTest::newRow("unterminated kept") << "x %{Env:TST_ASPECTS_HOST"
                                           << "x %{Env:TST_ASPECTS_HOST";
        QTest::newRow("not expanded again") << "%{Env:TST_ASPECTS_LOOP}"
                                            << "%{Env:TST_ASPECTS_LOOP}";
    }

    // Expansion is done on reading: expandedValue() gives the result while value() keeps the text
    // with its macros, so the macros are not lost when the value is stored.
    void expandedValueExpandsMacros()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Sets the variables itself so that the rows do not depend on the environment in which the
        // tests are started.
        qputenv("TST_ASPECTS_HOST", "example.test");
        qputenv("TST_ASPECTS_LOOP", "%{Env:TST_ASPECTS_LOOP}");
        qunsetenv("TST_ASPECTS_UNSET");

        StringAspect aspect;
        aspect.setValue(text);
        QCOMPARE(aspect.expandedValue(), expected);
        QCOMPARE(aspect.value(), text);
    }

    // An expander given to an aspect adds its own variables, and Env macros still work beside
    // them: %{Project} gives demo and the variable gives h, hence "demo-h". The expander is
    // declared first so that it outlives the aspect holding its pointer.
    void ownMacroExpanderAndPathExpansion()
    {
        MacroExpander expander;
        expander.registerVariable("Project", "Project name", [] { return QString("demo"); });
        StringAspect aspect;
        aspect.setMacroExpander(&expander);
        aspect.setValue("%{Project}-%{Env:TST_ASPECTS_HOST}");
        // Set after setValue(), which works because the macros are looked up when expandedValue()
        // is called.
        qputenv("TST_ASPECTS_HOST", "h");
        QCOMPARE(aspect.expandedValue(), QString("demo-h"));

        qputenv("TST_ASPECTS_DIR", "/opt/data");
        FilePathAspect path;
        path.setValue("%{Env:TST_ASPECTS_DIR}/chat_history/");
        // The path aspect's call operator returns the expanded path with the trailing slash
        // removed, whereas value() returns the text that was set.
        QCOMPARE(path(), FilePath::fromString("/opt/data/chat_history"));
        QCOMPARE(path.expandedValue().toString(), QString("/opt/data/chat_history"));
        path.setValue(FilePath::fromString("/srv/x"));
        QCOMPARE(path.value(), QString("/srv/x"));
    }

    // Starts from a folder that is assumed not to exist, so the chooser is invalid at first and
    // has to become valid through the choice made in the dialog.
    void pathChooserBrowsesForAFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FilePathAspect aspect;
        aspect.setExpectedKind(PathChooser::ExistingDirectory);
        aspect.setDefaultValue("/nonexistent/for/sure");
        auto page = layOut({aspect});
        auto chooser = page->findChild<PathChooser *>();
        QVERIFY(chooser);
        QCOMPARE(chooser->browseButton()->text(), QString("Browse..."));
        QVERIFY(!chooser->isValid());

        bool dialogSeen = false;
        // The click below blocks while the modal dialog is open. The timer is therefore queued
        // beforehand and fires inside the dialog's own event loop, where it can fill in the dialog
        // and close it.
        QTimer::singleShot(0, this, [&] {
            auto dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Requires both the object name and the directory mode, so a dialog of another kind
            // leaves the flag false and fails the test after the click returns.
            dialogSeen = dialog->objectName() == "PathChooser.FileDialog"
                         && dialog->fileMode() == QFileDialog::Directory;
            dialog->setDirectory(dir.path());
            dialog->selectFile(dir.path());
            // QFileDialog declares accept() as protected, so it is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        chooser->browseButton()->click();
        QVERIFY(dialogSeen);
        // Reads the applied value although apply() was not called, so the chosen folder has to be
        // applied by the aspect itself.
        QCOMPARE(aspect(), FilePath::fromString(dir.path()));
        QVERIFY(chooser->isValid());
    }

    // The flag starts out true, so count is enabled. The click makes a pending change to false
    // without applying it, and this alone must disable both the aspect and its spin box.
    void enablerFollowsCheckBox()
    {
        Settings settings;
        settings.count.setEnabler(&settings.flag);
        auto page = layOut({settings.flag, settings.count});
        auto box = page->findChild<QSpinBox *>();
        QVERIFY(box->isEnabled());
        page->findChild<QCheckBox *>()->click();
        QVERIFY(!settings.count.isEnabled());
        QVERIFY(!box->isEnabled());
    }

    // Changes the flag in ways that emit no changed signal, by reading the store, by a quiet set
    // and by cancel(), and expects the dependent spin box to follow each time.
    void enablerFollowsQuietChangesAndStoredValues()
    {
        Core::ICore::settings()->setValue("Test.flag", false);
        Settings settings;
        settings.count.setEnabler(&settings.flag);
        auto page = layOut({settings.count});
        auto box = page->findChild<QSpinBox *>();
        // The store already holds false, but the flag has not been read yet and still has its
        // default of true.
        QVERIFY(box->isEnabled());

        settings.readSettings();
        QVERIFY(!box->isEnabled());
        settings.flag.setValue(true, BaseAspect::BeQuiet);
        QVERIFY(box->isEnabled());
        // An edit that is taken back takes the enabled state back with it.
        settings.flag.setVolatileValue(false);
        QVERIFY(!box->isEnabled());
        settings.cancel();
        QVERIFY(box->isEnabled());
        // Another enabler replaces the first.
        BoolAspect other;
        other.setValue(false);
        settings.count.setEnabler(&other);
        QVERIFY(!box->isEnabled());
        // Moves the old enabler off and on. If it were still connected, the final true would
        // enable the box again; the box must stay disabled because the new enabler is false.
        settings.flag.setValue(false);
        settings.flag.setValue(true);
        QVERIFY(!box->isEnabled());
    }

    // The two kinds of aspect show their label differently: count gets a separate QLabel, which
    // has the spin box as its buddy, while flag uses the check box's own text.
    void labelsAndToolTipsReachTheWidgets()
    {
        Settings settings;
        settings.count.setToolTip("How many");
        auto page = layOut({settings.count, settings.flag});
        QLabel *label = nullptr;
        for (QLabel *candidate : page->findChildren<QLabel *>()) {
            if (candidate->text() == "Count:")
                label = candidate;
        }
        QVERIFY(label);
        QCOMPARE(label->buddy(), page->findChild<QSpinBox *>());
        QCOMPARE(page->findChild<QSpinBox *>()->toolTip(), QString("How many"));
        QCOMPARE(page->findChild<QCheckBox *>()->text(), QString("Flag"));
        // Renames after the layout is done, so the text has to reach the check box that is already
        // there.
        settings.flag.setLabelText("Renamed");
        QCOMPARE(page->findChild<QCheckBox *>()->text(), QString("Renamed"));
    }
};

// The tests create widgets, so the generated main function has to set up a QApplication. The class
// with Q_OBJECT is defined in this source file and not in a header, which is why its moc output is
// included after it.
QTEST_MAIN(tst_Aspects)

#include "tst_aspects.moc"
