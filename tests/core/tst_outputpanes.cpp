#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/ioutputpane.h>
#include <coreplugin/host/mainwindow.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/host/messageoutputwindow.h>
#include <coreplugin/host/outputpanearea.h>

#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Core;
using namespace Core::Internal;

namespace {

// A pane that records what the area asks of it. Like a plug-in's pane, it owns its widget.
class RecordingPane : public IOutputPane
{
public:
    RecordingPane(const char *id, int priority, bool focusable = true)
        : m_widget(new QPlainTextEdit)
        , m_focusable(focusable)
    {
        setId(id);
        setDisplayName(QString::fromLatin1(id));
        setPriorityInStatusBar(priority);
        m_widget->setObjectName(id);
        m_widget->setPlainText("text of " + QString::fromLatin1(id));
    }
    // The pointer is null if the widget has already been destroyed, and deleting null does
    // nothing.
    ~RecordingPane() override { delete m_widget; }

    // Ignores the offered parent and hands out the same widget each time; ownership stays with the
    // pane.
    QWidget *outputWidget(QWidget *) override { return m_widget; }
    void clearContents() override
    {
        ++clears;
        m_widget->clear();
    }
    // Keeps the whole history rather than the last value, so that repeated or missing
    // notifications show up in a comparison.
    void visibilityChanged(bool visible) override { visibility.append(visible); }
    // Counts the requests apart from hasFocus(), so a test can tell whether the area asked at all.
    void setFocus() override
    {
        ++focusCalls;
        m_widget->setFocus(Qt::OtherFocusReason);
    }
    bool hasFocus() const override { return m_widget->hasFocus(); }
    bool canFocus() const override { return m_focusable; }
    bool canNavigate() const override { return false; }
    bool canNext() const override { return false; }
    bool canPrevious() const override { return false; }
    void goToNext() override {}
    void goToPrev() override {}

    QPointer<QPlainTextEdit> widget() const { return m_widget; }

    int clears = 0;
    int focusCalls = 0;
    QList<bool> visibility;

private:
    QPointer<QPlainTextEdit> m_widget;
    bool m_focusable;
};

// The expected shortcut for the button at a 1-based position. The digit keys are consecutive, so 3
// gives Key_3.
QKeySequence paneKey(int number)
{
#ifdef Q_OS_MACOS
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number));
#else
    return QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + number));
#endif
}

} // namespace

class tst_OutputPanes : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The panes go while the window still exists, so each can leave the area. The opposite
        // order has its own test, panesKeepTheirWidgetsWhenTheWindowGoesFirst().
        m_panes.clear();
        m_window.reset();
    }

    void panesAreListedByPriorityWithGeneralMessagesAmongThem_data()
    {
        QTest::addColumn<QList<int>>("priorities");
        QTest::addColumn<QStringList>("expected");

        // General Messages has priority -100; equal priorities keep the order they came in.
        QTest::newRow("one pane above General Messages")
            << QList<int>{-40} << QStringList{"P0", "GeneralMessages"};
        QTest::newRow("one pane below it")
            << QList<int>{-200} << QStringList{"GeneralMessages", "P0"};
        // The panes are named by creation order: P0 has -200, P1 has 50 and P2 has -40. From high
        // to low that is 50, -40, -100, -200, hence P1, P2, GeneralMessages, P0.
        QTest::newRow("made in any order, listed by priority")
            << QList<int>{-200, 50, -40} << QStringList{"P1", "P2", "GeneralMessages", "P0"};
        // P2 ties with General Messages at -100 and comes after it, because General Messages was
        // made with the window, before the test's panes.
        QTest::newRow("equal priorities keep their order")
            << QList<int>{10, 10, -100} << QStringList{"P0", "P1", "GeneralMessages", "P2"};
    }

    void panesAreListedByPriorityWithGeneralMessagesAmongThem()
    {
        QFETCH(QList<int>, priorities);
        QFETCH(QStringList, expected);

        for (int i = 0; i < priorities.size(); ++i) {
            const QByteArray id = "P" + QByteArray::number(i);
            m_panes.push_back(std::make_unique<RecordingPane>(id.constData(), priorities.at(i)));
        }
        OutputPaneArea *area = m_window->outputPaneArea();
        QStringList listed;
        for (IOutputPane *pane : area->outputPanes())
            listed << pane->id().toString();
        QCOMPARE(listed, expected);

        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        for (int number = 1; number <= expected.size(); ++number) {
            const Utils::Id id = Utils::Id::fromString(expected.at(number - 1));
            QToolButton *button = area->button(id);
            QVERIFY(button);
            // Buttons stand left to right in that order, each with its number and shortcut.
            QCOMPARE(area->buttonBar()->layout()->indexOf(button), number - 1);
            // The space after the number keeps "1" from matching a label that starts with "10".
            QVERIFY2(button->text().startsWith(QString::number(number) + ' '),
                     qPrintable(button->text()));
            Command *command = ActionManager::command(
                Utils::Id(Constants::OUTPUTPANE_PREFIX).withSuffix(id.toString()));
            QVERIFY(command);
            QCOMPARE(command->keySequence(), paneKey(number));
            // With the area closed, the pane can only become visible through its shortcut.
            area->hidePanes();
            QTest::keySequence(m_window.get(), paneKey(number));
            QVERIFY(area->isPaneVisible(id));
        }

        // A pane that goes takes its button with it; the others move up.
        m_panes.erase(m_panes.begin());
        // The erased pane is P0 wherever it stood in the list. In the third row P0 was last and
        // the others keep 1 to 3; in the first row GeneralMessages moves from 2 to 1.
        expected.removeOne("P0");
        for (int number = 1; number <= expected.size(); ++number) {
            QToolButton *button = area->button(Utils::Id::fromString(expected.at(number - 1)));
            QVERIFY(button);
            QVERIFY(button->text().startsWith(QString::number(number) + ' '));
        }
        QVERIFY(!area->button("P0"));
    }

    void aPaneMadeBeforeTheWindowIsListed()
    {
        m_window.reset();
        RecordingPane early("Early", 0);
        m_window = std::make_unique<MainWindow>();
        QVERIFY(m_window->outputPaneArea()->outputPanes().contains(&early));
        m_window->outputPaneArea()->showPane("Early");
        QCOMPARE(m_window->outputPaneArea()->pane("Early"), early.widget().data());
        // Destroys the window while the pane is still alive. Without this, the local pane would go
        // first on return, before cleanup() runs.
        m_window.reset();
    }

    void clearCallsTheShownPanesClear()
    {
        m_panes.push_back(std::make_unique<RecordingPane>("First", 0));
        m_panes.push_back(std::make_unique<RecordingPane>("Second", 0));
        RecordingPane *first = m_panes.at(0).get();
        RecordingPane *second = m_panes.at(1).get();
        OutputPaneArea *area = m_window->outputPaneArea();
        QToolButton *clear = area->clearButton();
        QVERIFY(clear);

        // One Clear button serves the whole area and acts on the pane shown at that moment. The
        // counters prove that the other pane was left alone.
        area->showPane("First");
        clear->click();
        QCOMPARE(first->clears, 1);
        QCOMPARE(second->clears, 0);
        QVERIFY(first->widget()->toPlainText().isEmpty());

        area->button("Second")->click();
        clear->click();
        QCOMPARE(first->clears, 1);
        QCOMPARE(second->clears, 1);

        MessageManager::writeSilently("a line to clear");
        area->showPane(Constants::GENERAL_MESSAGES_PANE);
        QVERIFY(!m_window->generalMessages()->toPlainText().isEmpty());
        // General Messages goes through the same button, and the count of the pane shown before it
        // must not rise.
        clear->click();
        QVERIFY(m_window->generalMessages()->toPlainText().isEmpty());
        QCOMPARE(second->clears, 1);
    }

    void showingAPaneMakesItVisibleAndFocusesItWhenItCan_data()
    {
        QTest::addColumn<bool>("focusable");
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<bool>("focused");

        QTest::newRow("its button, a pane that takes focus") << true << true << true;
        QTest::newRow("its button, a pane that cannot take focus") << false << true << false;
        // This pane could take focus, but the popup flags don't ask for it, so it is shown and
        // focus stays where it was.
        QTest::newRow("popup without focus") << true << false << false;
    }

    void showingAPaneMakesItVisibleAndFocusesItWhenItCan()
    {
        QFETCH(bool, focusable);
        QFETCH(bool, byButton);
        QFETCH(bool, focused);

        m_panes.push_back(std::make_unique<RecordingPane>("Shown", 0, focusable));
        RecordingPane *pane = m_panes.back().get();
        OutputPaneArea *area = m_window->outputPaneArea();
        // A widget only has keyboard focus while its window is active, so hasFocus() would be
        // false below without this.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Being added to the area is not being shown, so no notification may have come yet.
        QVERIFY(pane->visibility.isEmpty());

        if (byButton)
            area->button("Shown")->click();
        else
            pane->popup(IOutputPane::NoModeSwitch);
        QVERIFY(area->isPaneVisible("Shown"));
        QCOMPARE(area->pane("Shown"), pane->widget().data());
        QVERIFY(pane->widget()->isVisible());
        // Exactly one entry: showing a pane must not notify it twice.
        QCOMPARE(pane->visibility, QList<bool>{true});
        QCOMPARE(pane->focusCalls, focused ? 1 : 0);
        QCOMPARE(pane->hasFocus(), focused);

        // Another pane takes its place, then it comes back and the area closes.
        area->showPane(Constants::GENERAL_MESSAGES_PANE);
        area->showPane("Shown");
        area->hidePanes();
        // The four entries are the first showing, General Messages taking its place, the return,
        // and the area closing.
        QCOMPARE(pane->visibility, (QList<bool>{true, false, true, false}));
        pane->toggle(IOutputPane::NoModeSwitch);
        QVERIFY(area->isPaneVisible("Shown"));
        pane->hide();
        QVERIFY(area->isHidden());
    }

    void paneSignalsReachItsButton()
    {
        m_panes.push_back(std::make_unique<RecordingPane>("Busy", 0));
        RecordingPane *pane = m_panes.back().get();
        OutputPaneArea *area = m_window->outputPaneArea();
        // The area starts closed, so the last check can tell that flashing doesn't open it.
        area->hidePanes();

        pane->setIconBadgeNumber(3);
        QCOMPARE(area->badgeNumber("Busy"), 3);
        QVERIFY2(area->button("Busy")->text().endsWith("(3)"),
                 qPrintable(area->button("Busy")->text()));
        pane->setIconBadgeNumber(0);
        // Zero means no badge, so the brackets must go too rather than read "(0)".
        QVERIFY(!area->button("Busy")->text().contains('('));

        pane->flash();
        QVERIFY(area->isFlashing("Busy"));
        QVERIFY(area->isHidden());
    }

    void panesKeepTheirWidgetsWhenTheWindowGoesFirst()
    {
        // Held in a local rather than in m_panes, so the test decides when it goes.
        auto pane = std::make_unique<RecordingPane>("Survivor", 0);
        m_window->outputPaneArea()->showPane("Survivor");
        const QPointer<QPlainTextEdit> widget = pane->widget();
        // The area has given the widget a parent, and a Qt parent deletes its children. The window
        // must therefore let go of it before it is destroyed.
        QVERIFY(widget && widget->parent());

        m_window.reset();
        QVERIFY(widget);
        // The widget comes back without a parent, and the pane then deletes it as its sole owner.
        QVERIFY(!widget->parent());
        pane.reset();
        QVERIFY(!widget);
    }

private:
    std::unique_ptr<MainWindow> m_window;
    // Declared after m_window and so destroyed before it, the same order as in cleanup().
    std::vector<std::unique_ptr<RecordingPane>> m_panes;
};

QTEST_MAIN(tst_OutputPanes)

#include "tst_outputpanes.moc"
