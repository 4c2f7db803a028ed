/*
 * Exercises small settings building blocks against real widgets: a dialog helper with labels,
 * input fields and combo boxes, a button aspect, and the functions that reset aspects to their
 * defaults. The reset tests share one idea: a reset changes the volatile value, which the widgets
 * show, and the value in effect follows at once with auto-apply on, or only after apply() with it
 * off. The tests therefore read widget, value and change signals separately. A new Container is
 * built in each test that needs one, so no state passes between them.
 */
#include "modaldriver.h"

#include "settings/buttonaspect.h"
#include "settings/settingsdialog.h"
#include "settings/settingsutils.h"

#include <utils/layoutbuilder.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

using namespace Tesselo::Settings;

namespace {

// One aspect of each kind under test. The defaults (true, 7, 0.5, "default") differ from what the
// tests set later, so a reset that did nothing would be noticed.
class Container : public Utils::AspectContainer
{
public:
    Container()
    {
        flag.setSettingsKey("Test.flag");
        flag.setDefaultValue(true);
        count.setSettingsKey("Test.count");
        count.setRange(0, 100);
        count.setDefaultValue(7);
        ratio.setSettingsKey("Test.ratio");
        ratio.setRange(0, 1);
        ratio.setDefaultValue(0.5);
        text.setSettingsKey("Test.text");
        text.setDisplayStyle(Utils::StringAspect::LineEditDisplay);
        text.setDefaultValue("default");
        button.m_buttonText = "Press";
        // The layouter captures this and names the members, so it may only run while the container
        // lives. Each run builds a new set of widgets for the same aspects.
        setLayouter([this] { return Layouting::Column{flag, count, ratio, text, button}; });
    }

    // Passing this registers the aspect with the container, which is how setAutoApply(), apply()
    // and the loop over a container reach it.
    Utils::BoolAspect flag{this};
    Utils::IntegerAspect count{this};
    Utils::DoubleAspect ratio{this};
    Utils::StringAspect text{this};
    ButtonAspect button{this};
};

} // namespace

class tst_SettingsWidgets : public QObject
{
    Q_OBJECT

private slots:
    void dialogShowsLabelsAboveRightAlignedButtons()
    {
        SettingsDialog dialog("Title");
        QCOMPARE(dialog.windowTitle(), QString("Title"));
        QCOMPARE(dialog.mainLayout()->sizeConstraint(), QLayout::SetMinAndMaxSize);
        QLabel *first = dialog.addLabel("first");
        QLabel *second = dialog.addLabel("second");
        QVERIFY(first->wordWrap());
        QCOMPARE(first->minimumWidth(), 300);
        auto ok = new QPushButton("OK");
        auto cancel = new QPushButton("Cancel");
        dialog.buttonLayout()->addWidget(ok);
        dialog.buttonLayout()->addWidget(cancel);
        QCOMPARE(dialog.buttonLayout(), dialog.buttonLayout());
        // The geometry checks below need a laid-out window; before the dialog is shown its widgets
        // have no final positions.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QVERIFY(first->geometry().bottom() < second->geometry().top());
        QVERIFY(second->geometry().bottom() < ok->geometry().top());
        QVERIFY(ok->geometry().right() < cancel->geometry().left());
        // Right-aligned: the stretch comes first.
        QVERIFY(ok->geometry().left() > dialog.width() / 3);
        QCOMPARE(dialog.buttonLayout()->itemAt(0)->spacerItem() != nullptr, true);
    }

    void inputFieldHasLabelAndValue()
    {
        SettingsDialog dialog("Input");
        QLineEdit *edit = dialog.addInputField("Name:", "value");
        QCOMPARE(edit->text(), QString("value"));
        QCOMPARE(edit->minimumWidth(), 200);
        QVERIFY(dialog.findChild<QLabel *>() && dialog.findChild<QLabel *>()->text() == "Name:");
    }

    void comboBoxTakesOnlyAKnownCurrentText_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("shown");
        QTest::newRow("known, fixed") << QStringList{"a", "b"} << "b" << false << "b";
        QTest::newRow("known, editable") << QStringList{"a", "b"} << "b" << true << "b";
        // A fixed or an editable box falls back to the first item for an unknown text: "c" is not
        // in {"a", "b"}, so "a" shows, even where the box could have held "c" as free text.
        QTest::newRow("unknown, fixed") << QStringList{"a", "b"} << "c" << false << "a";
        QTest::newRow("unknown, editable") << QStringList{"a", "b"} << "c" << true << "a";
        QTest::newRow("no items") << QStringList{} << "c" << true << "";
    }

    void comboBoxTakesOnlyAKnownCurrentText()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, current);
        QFETCH(bool, editable);
        QFETCH(QString, shown);
        SettingsDialog dialog("Combo");
        QComboBox *box = dialog.addComboBox(items, current, editable);
        QCOMPARE(box->currentText(), shown);
        QCOMPARE(box->isEditable(), editable);
        QCOMPARE(box->minimumWidth(), 300);
    }

    void everyLaidOutButtonEmitsTheAspectSignal()
    {
        Container container;
        QSignalSpy clicked(&container.button, &ButtonAspect::clicked);
        QWidget first;
        // The first call fetches the layouter, the second runs it. Two runs give two separate
        // buttons for one aspect, and a click on either must arrive at the same signal, hence the
        // count of 2.
        container.layouter()().attachTo(&first);
        QWidget second;
        container.layouter()().attachTo(&second);
        QPushButton *a = first.findChild<QPushButton *>();
        QPushButton *b = second.findChild<QPushButton *>();
        QVERIFY(a && b && a != b);
        QCOMPARE(a->text(), QString("Press"));
        a->click();
        b->click();
        QCOMPARE(clicked.count(), 2);
        // A button has no value to store.
        QVERIFY(!container.button.variantValue().isValid());
    }

    void resetShowsTheDefaultUntilApply()
    {
        Container container;
        // Switched off before the edits, so that the resets further down stay pending. setValue()
        // still takes effect directly: 42 is both the value and what the spin box shows.
        container.setAutoApply(false);
        container.count.setValue(42);
        container.ratio.setValue(0.9);
        container.text.setValue("changed");
        container.flag.setValue(false);

        QWidget page;
        container.layouter()().attachTo(&page);
        QSpinBox *spin = page.findChild<QSpinBox *>();
        QLineEdit *edit = page.findChild<QLineEdit *>();
        QVERIFY(spin && edit);
        QCOMPARE(spin->value(), 42);

        // Created after setValue(42), so the count starts at zero: it stays 0 through the reset
        // from 42 to 7 and becomes 1 with apply().
        QSignalSpy changed(&container.count, &Utils::BaseAspect::changed);
        resetAspect(container.count);
        resetAspect(container.ratio);
        resetAspect(container.text);
        resetAspect(container.flag);
        QCOMPARE(spin->value(), 7);
        QCOMPARE(edit->text(), QString("default"));
        QCOMPARE(container.count(), 42);
        QCOMPARE(container.text(), QString("changed"));
        QCOMPARE(changed.count(), 0);

        container.apply();
        QCOMPARE(container.count(), 7);
        QCOMPARE(container.ratio(), 0.5);
        QVERIFY(container.flag());
        QCOMPARE(changed.count(), 1);
    }

    // Counterpart of the test above with auto-apply left on: one reset changes the value and
    // signals once, without apply().
    void resetOfAnAutoApplyingAspectTakesEffectAtOnce()
    {
        Container container;
        container.text.setValue("changed");
        QSignalSpy changed(&container.text, &Utils::BaseAspect::changed);
        resetAspect(container.text);
        QCOMPARE(container.text(), QString("default"));
        QCOMPARE(changed.count(), 1);
    }

    void resetOfAnAspectAtItsDefaultChangesNothing()
    {
        Container container;
        container.setAutoApply(false);
        // Watches the volatile value as well, since a needless reset from 7 to 7 could signal
        // there without touching the value in effect.
        QSignalSpy volatileChanged(&container.count, &Utils::BaseAspect::volatileValueChanged);
        QSignalSpy changed(&container.count, &Utils::BaseAspect::changed);
        resetAspect(container.count);
        QCOMPARE(volatileChanged.count(), 0);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!container.isDirty());
    }

    void confirmedResetWalksEveryAspectButTheOnesKept()
    {
        // The base constructor runs first, so caption joins the aspects Container has registered
        // already, and its layouter, which does not name caption, stays as it is.
        struct WithCaption : Container
        {
            Utils::StringAspect caption{this};
        } container;
        container.setAutoApply(false);
        container.caption.setValue("A caption shown as a value");
        container.flag.setValue(false);
        container.count.setValue(42);
        container.ratio.setValue(0.9);
        container.text.setValue("changed");

        // Arranged before the call that asks, because that call returns only with the answer;
        // seen->found then tells that a box did appear.
        auto seen = answerMessageBox(QMessageBox::Yes);
        QVERIFY(confirmAndResetToDefaults(container, {&container.caption}));
        QVERIFY(seen->found);

        for (Utils::BaseAspect *aspect : container) {
            // The kept aspect is skipped here and checked by itself below, as it must still hold
            // its own text.
            if (aspect != &container.caption)
                QCOMPARE(aspect->volatileVariantValue(), aspect->defaultVariantValue());
        }
        QCOMPARE(container.caption.volatileValue(), QString("A caption shown as a value"));
        // Shown, not yet in effect.
        QCOMPARE(container.count(), 42);
    }
};

QTEST_MAIN(tst_SettingsWidgets)

#include "tst_settingswidgets.moc"
