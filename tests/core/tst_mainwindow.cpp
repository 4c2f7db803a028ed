/*
 * Drives the host's main window through its commands, menus, panes, dialogs and editors, and
 * checks what the widgets then show. Each test function, and each data row, gets a fresh window
 * from init(), which cleanup() destroys again, so state kept by the static managers has to follow
 * the window's lifetime. Actions are looked up by command id and triggered as a user would. Where
 * that opens a modal dialog, a zero timer is queued first, since the trigger returns only after
 * the dialog has closed. Documents are files written to a temporary directory shared by all tests.
 */
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/editormanager/documentmodel.h>
#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/host/mainwindow.h>
#include <coreplugin/host/messageoutputwindow.h>
#include <coreplugin/host/optionsdialog.h>
#include <coreplugin/host/outputpanearea.h>
#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/statusbarmanager.h>
#include <texteditor/textdocument.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Core;
using namespace Core::Internal;

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        // Later checks look at visibility, geometry and keyboard input, so the window has to be on
        // screen before a test body starts.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        // Objects given to deleteLater() wait for an event loop. Delivering their deletion here,
        // for all receivers, keeps them from living on into the next test's window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void messagesAppearInGeneralMessages_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("asList");
        QTest::addColumn<bool>("flash");

        QTest::newRow("silent line") << QStringList{"plain line"} << false << false;
        QTest::newRow("flashing line") << QStringList{"urgent line"} << false << true;
        QTest::newRow("silent list keeps order")
            << QStringList{"first", "second", "third"} << true << false;
        QTest::newRow("flashing list") << QStringList{"one", "two"} << true << true;
        // Were the line taken as rich text, toPlainText() would give it back without its tags and
        // the comparison would fail.
        QTest::newRow("text that looks like markup stays text")
            << QStringList{"<b>not bold</b> & <i>x</i>"} << false << false;
    }

    void messagesAppearInGeneralMessages()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, asList);
        QFETCH(bool, flash);

        // The list and the single line are separate overloads, each with a silent and a flashing
        // form, so the two flags cover four calls.
        if (asList) {
            flash ? MessageManager::writeFlashing(lines) : MessageManager::writeSilently(lines);
        } else {
            for (const QString &line : std::as_const(lines))
                flash ? MessageManager::writeFlashing(line) : MessageManager::writeSilently(line);
        }
        const QStringList shown = m_window->generalMessages()->toPlainText().split('\n');
        QVERIFY(shown.size() >= lines.size());
        // Just the tail is compared, as the pane may already hold earlier messages. With three
        // lines written and five shown, mid(2) gives the last three, in order.
        QCOMPARE(shown.mid(shown.size() - lines.size()), lines);
    }

    void linesWrittenBeforeTheWindowAreShown()
    {
        // init() has already made a window, so it must go first. The message then has no pane to
        // land in and has to be kept until the next window is built.
        m_window.reset();
        MessageManager::writeSilently("written while no window existed");
        m_window = std::make_unique<MainWindow>();
        QVERIFY(
            m_window->generalMessages()->toPlainText().contains("written while no window existed"));
    }

    void flashingDrawsAttentionToThePaneButton_data()
    {
        QTest::addColumn<bool>("paneVisible");
        QTest::newRow("pane hidden: lit until opened") << false;
        QTest::newRow("pane open: blinks, then calms down") << true;
    }

    void flashingDrawsAttentionToThePaneButton()
    {
        QFETCH(bool, paneVisible);
        OutputPaneArea *area = m_window->outputPaneArea();
        const Utils::Id pane = Constants::GENERAL_MESSAGES_PANE;
        QToolButton *button = area->button(pane);
        QVERIFY(button);
        // A new window starts with the pane open, so only the hidden case needs a step to reach
        // its starting state.
        QVERIFY(area->isPaneVisible(pane));
        if (!paneVisible)
            area->hidePanes();
        QCOMPARE(area->isPaneVisible(pane), paneVisible);

        // The silent message comes first, while nothing is lit yet. After a flashing one this
        // check could not tell who lit the button.
        MessageManager::writeSilently("quiet");
        QVERIFY(!area->isFlashing(pane));
        QCOMPARE(button->property("flashing").toBool(), false);

        MessageManager::writeFlashing("look here");
        QVERIFY(area->isFlashing(pane));
        QCOMPARE(button->property("flashing").toBool(), true);
        // Flashing never opens or closes the pane by itself.
        QCOMPARE(area->isPaneVisible(pane), paneVisible);

        // Blinking ends in both cases, and the long timeout is only an upper limit. What differs
        // is what remains: a hidden pane keeps its button lit, an open one goes back to normal.
        QTRY_VERIFY_WITH_TIMEOUT(!area->isBlinking(pane), 30000);
        QCOMPARE(area->isFlashing(pane), !paneVisible);
        QCOMPARE(button->property("flashing").toBool(), !paneVisible);

        if (!paneVisible) {
            // Opening the pane counts as having seen the message, so the click both shows it and
            // clears the highlight.
            button->click();
            QVERIFY(area->isPaneVisible(pane));
            QVERIFY(!area->isFlashing(pane));
            QCOMPARE(button->property("flashing").toBool(), false);
        }
        QVERIFY(m_window->generalMessages()->toPlainText().endsWith("look here"));
    }

    void paneButtonAndWindowMenuToggleTheOutputPane()
    {
        OutputPaneArea *area = m_window->outputPaneArea();
        QToolButton *button = area->button(Constants::GENERAL_MESSAGES_PANE);
        QVERIFY(button->isChecked());
        // The pane is open at this point, so clicking its button hides the whole area rather than
        // showing the pane again.
        button->click();
        QVERIFY(area->isHidden());
        QVERIFY(!button->isChecked());

        Command *show = ActionManager::command(Constants::OUTPUTPANE_GENERAL_MESSAGES);
        QVERIFY(show);
        // The pane's own command shows it from the hidden state, and the button's checked state
        // has to follow although the button was not clicked.
        show->action()->trigger();
        QVERIFY(area->isPaneVisible(Constants::GENERAL_MESSAGES_PANE));
        QVERIFY(button->isChecked());

        Command *toggle = ActionManager::command(Constants::TOGGLE_OUTPUT_PANE);
        // Triggered twice, to hide and to show again. The action's check mark must agree with the
        // area after each step.
        toggle->action()->trigger();
        QVERIFY(area->isHidden());
        QVERIFY(!toggle->action()->isChecked());
        toggle->action()->trigger();
        QVERIFY(!area->isHidden());
        QVERIFY(toggle->action()->isChecked());
    }

    void menuBarHasStandardMenusAndTakesNewOnes()
    {
        // The mnemonic marks are removed, so "&File" compares as "File" and a changed access key
        // does not break the test.
        auto titles = [this] {
            QStringList result;
            for (QAction *action : m_window->menuBar()->actions())
                result << action->text().remove('&');
            return result;
        };
        QCOMPARE(titles(), QStringList({"File", "Edit", "Tools", "Window", "Help"}));
        for (const char *id : {Constants::M_FILE,
                               Constants::M_EDIT,
                               Constants::M_TOOLS,
                               Constants::M_WINDOW,
                               Constants::M_HELP})
            QVERIFY(ActionManager::actionContainer(id)
                    && ActionManager::actionContainer(id)->menu());

        ActionContainer *project = ActionManager::createMenu("Project");
        project->menu()->setTitle("&Project");
        // The first argument is the menu to insert in front of, so Project lands between Tools and
        // Window instead of at the end.
        ActionManager::actionContainer(Constants::MENU_BAR)
            ->addMenu(ActionManager::actionContainer(Constants::M_WINDOW), project);
        QCOMPARE(titles(), QStringList({"File", "Edit", "Tools", "Project", "Window", "Help"}));
        // Asking again for the same id returns the existing container. Callers can thus share a
        // menu without knowing who made it first.
        QCOMPARE(ActionManager::createMenu("Project"), project);

        auto menuTexts = [](const char *id) {
            QStringList result;
            for (QAction *action : ActionManager::actionContainer(id)->menu()->actions())
                result << action->text().remove('&');
            return result;
        };
        QVERIFY(menuTexts(Constants::M_FILE).contains("Exit"));
        QVERIFY(menuTexts(Constants::M_HELP).contains("About Tesselo Host..."));
        // The options dialog is where the platform has it, with the role that moves it into
        // the application menu on macOS.
        QVERIFY(menuTexts(Constants::M_EDIT).contains("Preferences..."));
        QVERIFY(!menuTexts(Constants::M_TOOLS).contains("Options..."));
        QCOMPARE(ActionManager::command(Constants::OPTIONS)->action()->menuRole(),
                 QAction::PreferencesRole);
    }

    // Panes get their numbers by priority, whatever order they come in: the Window menu lists
    // them in that order, and Alt+0 is the side bar's, not the pane area's.
    void windowMenuListsThePanesInNumberOrder()
    {
        OutputPaneArea *area = m_window->outputPaneArea();
        // General Messages was there before these two, yet it must end up as number 2: priority
        // 100 goes ahead of it and -100 behind it.
        area->addPane("Test.First", "First By Priority", new QLabel("first"), 100);
        area->addPane("Test.Last", "Last By Priority", new QLabel("last"), -100);

        QStringList buttonsInOrder;
        for (QToolButton *button : area->buttonBar()->findChildren<QToolButton *>())
            buttonsInOrder << button->text();
        // findChildren() does not promise the order of the numbers, so the texts are sorted. Each
        // starts with a single digit, which makes text order and number order the same.
        std::sort(buttonsInOrder.begin(), buttonsInOrder.end());
        QStringList paneEntries;
        // The menu has other entries too, so the three panes are picked out. They are deliberately
        // not sorted, since their order in the menu is what is being checked.
        for (QAction *action :
             ActionManager::actionContainer(Constants::M_WINDOW)->menu()->actions()) {
            const QString text = action->text().remove('&');
            if (text == "First By Priority" || text == "General Messages"
                || text == "Last By Priority")
                paneEntries << text;
        }
        QCOMPARE(paneEntries,
                 (QStringList{"First By Priority", "General Messages", "Last By Priority"}));
        QCOMPARE(buttonsInOrder,
                 (QStringList{"1 First By Priority", "2 General Messages", "3 Last By Priority"}));

        QVERIFY(ActionManager::command(Constants::TOGGLE_OUTPUT_PANE)->keySequence().isEmpty());
#ifdef Q_OS_MACOS
        // Qt::CTRL stands for the Command key on macOS, so the expected keys differ by platform
        // here and in the pane shortcuts below.
        const QKeySequence sideBarKey(Qt::CTRL | Qt::Key_0);
#else
        const QKeySequence sideBarKey(Qt::ALT | Qt::Key_0);
#endif
        QCOMPARE(ActionManager::command(Constants::TOGGLE_LEFT_SIDEBAR)->keySequence(), sideBarKey);
    }

    void actionBuilderRegistersCommandThatTriggersTheAction()
    {
        QObject owner;
        int triggered = 0;
        QAction *contextAction = nullptr;
        {
            // The inner block ends the builder's life before the checks, so the command and the
            // action must outlast it.
            ActionBuilder builder(&owner, "Test.Action");
            builder.setText("Do It")
                .setToolTip("Does it.")
                .setDefaultKeySequence(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J))
                .addToContainer(Constants::M_TOOLS)
                .addOnTriggered(&owner, [&triggered] { ++triggered; })
                .bindContextAction(&contextAction);
        }
        QVERIFY(contextAction);
        // The action belongs to the owner that was passed in, not to the command, and so lives no
        // longer than that owner.
        QCOMPARE(contextAction->parent(), &owner);
        Command *command = ActionManager::command("Test.Action");
        QVERIFY(command);
        QCOMPARE(command->id(), Utils::Id("Test.Action"));
        QCOMPARE(command->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J));
        QCOMPARE(command->action()->text(), QString("Do It"));
        QCOMPARE(command->action()->toolTip(), QString("Does it."));
        QVERIFY(ActionManager::actionContainer(Constants::M_TOOLS)
                    ->menu()
                    ->actions()
                    .contains(command->action()));

        // There are two actions, the command's and the registered one. Triggering either must run
        // the handler exactly once, hence a count of 1 and then 2.
        command->action()->trigger();
        QCOMPARE(triggered, 1);
        contextAction->trigger();
        QCOMPARE(triggered, 2);

        // The shortcut works in the window.
        m_window->activateWindow();
        // Shortcuts are delivered only in an active window, so sending the key before activation
        // is complete would leave the count at 2.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J));
        QCOMPARE(triggered, 3);

        // Changes of the registered action show in the command's action.
        contextAction->setEnabled(false);
        QVERIFY(!command->action()->isEnabled());
        contextAction->setEnabled(true);

        // Once the owner is gone, the command stays but does nothing.
        delete contextAction;
        // The action is deleted directly while the owner is still alive. A QObject leaves its
        // parent's list when destroyed, so the owner does not delete it a second time.
        QVERIFY(!command->isActive());
        QVERIFY(!command->action()->isEnabled());
        command->action()->trigger();
        QCOMPARE(triggered, 3);
    }

    void statusBarWidgetsGoToTheirPositions()
    {
        auto left = new QLabel("left");
        auto right = new QLabel("right");
        StatusBarManager::addStatusBarWidget(left, StatusBarManager::First);
        StatusBarManager::addStatusBarWidget(right, StatusBarManager::RightCorner);
        // The number itself is pinned down, so inserting a position ahead of this one would fail
        // here.
        QCOMPARE(int(StatusBarManager::RightCorner), 3);
        QVERIFY(m_window->statusBar()->isAncestorOf(left));
        QVERIFY(m_window->statusBar()->isAncestorOf(right));
        QVERIFY(left->isVisible());
        QVERIFY(right->isVisible());
        // The right corner is right of every left-aligned slot.
        const QPoint leftPos = left->mapTo(m_window.get(), QPoint());
        // Both positions are mapped to the window, because the labels may sit in different
        // containers and their own x() values could not be compared.
        const QPoint rightPos = right->mapTo(m_window.get(), QPoint());
        QVERIFY(rightPos.x() > leftPos.x());
        // The label's right edge has to be within 60 pixels of the window's edge: in a window 800
        // wide, beyond 740. This leaves room for margins and a size grip.
        QVERIFY(rightPos.x() + right->width() > m_window->width() - 60);

        QPointer<QLabel> guard(right);
        StatusBarManager::destroyStatusBarWidget(right);
        // The guard turns null only when the label is destroyed. No events run in between, so the
        // widget has to be deleted at once and not by deleteLater().
        QVERIFY(!guard);
    }

    void aboutTextNamesTheHost()
    {
        QVERIFY(MainWindow::aboutText().contains("Tesselo Host 15.0.0"));
        QVERIFY(MainWindow::aboutText().contains("No plug-ins are loaded."));
    }

    void helpAboutOpensADialogOverTheWindow()
    {
        QString shownText;
        QWidget *shownParent = nullptr;
        // Queued before the trigger, because the trigger blocks in the box's event loop, and that
        // loop is what runs this function. The captured locals stay valid, as the test waits there
        // until the box closes.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), 10000);
            auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownText = box->text();
            shownParent = box->parentWidget();
            // Closing the box lets the trigger return. The text and parent were copied out before,
            // since the box may be gone afterwards.
            box->accept();
        });
        ActionManager::command(Constants::ABOUT_HOST)->action()->trigger();
        // A check that fails inside the timer function only leaves that function, so the results
        // are checked again here, where an untouched shownText is empty.
        QVERIFY(shownText.contains("Tesselo Host 15.0.0"));
        QCOMPARE(shownParent, m_window.get());
    }

    void editPreferencesOpensTheOptionsDialog()
    {
        bool shown = false;
        // As with the about box, the timer has to be queued first. The cast also makes sure that
        // the modal window is the options dialog and not some message box.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), 10000);
            auto dialog = qobject_cast<OptionsDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shown = true;
            // Without this the dialog's loop would go on and the trigger would not return.
            dialog->reject();
        });
        ActionManager::command(Constants::OPTIONS)->action()->trigger();
        QVERIFY(shown);
    }

    void fileExitClosesTheWindow()
    {
        // The spy must exist before the trigger, as the signal comes while the window closes. A
        // count of exactly 1 also catches a second announcement.
        QSignalSpy aboutToClose(ICore::instance(), &ICore::coreAboutToClose);
        ActionManager::command(Constants::EXIT)->action()->trigger();
        QVERIFY(!m_window->isVisible());
        QCOMPARE(aboutToClose.count(), 1);
    }

    void dialogParentIsTheActiveModalWindowElseTheMainWindow()
    {
        QCOMPARE(ICore::mainWindow(), m_window.get());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(ICore::dialogParent(), m_window.get());

        // A dialog, and a message box opened from inside it.
        QDialog dialog(m_window.get());
        QWidget *parentInDialog = nullptr;
        QWidget *parentInBox = nullptr;
        QWidget *box = nullptr;
        // Two event loops nest here: this function runs inside dialog.exec(), and the inner one
        // inside message.exec(). Each asks for the parent while its own window is the active modal
        // one.
        QTimer::singleShot(0, &dialog, [&] {
            parentInDialog = ICore::dialogParent();
            QMessageBox message(
                QMessageBox::Information, "Note", "Text", QMessageBox::Ok, ICore::dialogParent());
            // Only the address is kept. The box lives on the stack of this function and is gone
            // when the pointers are compared below.
            box = &message;
            QTimer::singleShot(0, &message, [&] {
                parentInBox = ICore::dialogParent();
                message.accept();
            });
            // Returns once the inner timer has accepted the box. Only then is the dialog closed,
            // so the loops end from the inside out.
            message.exec();
            dialog.reject();
        });
        dialog.exec();
        QCOMPARE(parentInDialog, &dialog);
        QVERIFY(box);
        QCOMPARE(parentInBox, box);
        // With both modal windows closed, the answer falls back to the main window.
        QCOMPARE(ICore::dialogParent(), m_window.get());
    }

    void fileMenuEndsWithExitAfterASeparator()
    {
        // Added after the window made Exit, as the host application and plug-ins do.
        QObject owner;
        // The four actions are added in an order unlike the expected one, so an entry can reach
        // its place only through its group. This one names no group.
        ActionBuilder(&owner, "Test.Ungrouped")
            .setText("Ungrouped")
            .addToContainer(Constants::M_FILE);
        ActionBuilder(&owner, "Test.Close")
            .setText("Close Project")
            .addToContainer(Constants::M_FILE, Constants::G_FILE_CLOSE);
        ActionBuilder(&owner, "Test.OpenProject")
            .setText("&Open Project...")
            .addToContainer(Constants::M_FILE, Constants::G_FILE_OPEN);
        ActionBuilder(&owner, "Test.New")
            .setText("New")
            .addToContainer(Constants::M_FILE, Constants::G_FILE_NEW);

        QStringList entries;
        for (QAction *action : ActionManager::actionContainer(Constants::M_FILE)->menu()->actions())
            entries << (action->isSeparator() ? QString("---") : action->text().remove('&'));
        // Within a group the order of adding counts: "Open Project..." follows the window's own
        // "Open File...", and "Close Project" follows "Close". Exit and its separator stay last
        // although they were there first.
        QCOMPARE(entries,
                 QStringList({"Ungrouped",
                              "New",
                              "Open File...",
                              "Open Project...",
                              "Save",
                              "Close",
                              "Close Project",
                              "---",
                              "Exit"}));
    }

    void fileCommandsHaveTheStandardShortcuts_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("needsADocument");
        // A standard key resolves to the platform's own binding, so the rows hold on each system
        // without spelling out keys.
        QTest::newRow("open") << Constants::OPEN << QKeySequence(QKeySequence::Open) << false;
        QTest::newRow("save") << Constants::SAVE << QKeySequence(QKeySequence::Save) << true;
        QTest::newRow("close") << Constants::CLOSE << QKeySequence(QKeySequence::Close) << true;
    }

    void fileCommandsHaveTheStandardShortcuts()
    {
        QFETCH(QString, id);
        QFETCH(QKeySequence, key);
        QFETCH(bool, needsADocument);
        Command *command = ActionManager::command(Utils::Id::fromString(id));
        QVERIFY(command);
        QCOMPARE(command->keySequence(), key);
        // Before a document is open, Save and Close have nothing to act on and must be disabled,
        // while Open is already usable.
        QCOMPARE(command->actionForContext()->isEnabled(), !needsADocument);

        QVERIFY(EditorManager::openEditor(write("a.txt", "a")));
        QVERIFY(command->actionForContext()->isEnabled());
        // Closing has to bring back the first state. This shows that the commands follow the open
        // documents and are not just switched on once.
        EditorManager::closeAllDocuments(false);
        QCOMPARE(command->actionForContext()->isEnabled(), !needsADocument);
    }

    void editorAreaShowsTheOpenDocumentsElseThePlaceholder()
    {
        QStackedWidget *area = m_window->editorArea();
        QCOMPARE(area->currentWidget()->objectName(), QString("EditorPlaceholder"));
        // The stack holds the placeholder and, at index 1, the shared editor area. Which of them
        // is current depends on whether documents are open.
        QCOMPARE(area->widget(1), Host::editorArea());

        QVERIFY(EditorManager::openEditor(write("one.txt", "1")));
        QVERIFY(EditorManager::openEditor(write("two.txt", "2")));
        QCOMPARE(area->currentWidget(), Host::editorArea());
        QCOMPARE(Host::editorArea()->count(), 2);
        QVERIFY(Host::editorArea()->currentWidget()->isVisible());

        Command *close = ActionManager::command(Constants::CLOSE);
        // Closing one of two documents must not bring the placeholder back. It may return only
        // after the second close.
        close->action()->trigger();
        QCOMPARE(Core::DocumentModel::openedDocuments().size(), 1);
        QCOMPARE(area->currentWidget(), Host::editorArea());
        close->action()->trigger();
        QVERIFY(Core::DocumentModel::openedDocuments().isEmpty());
        QCOMPARE(area->currentWidget()->objectName(), QString("EditorPlaceholder"));
    }

    void saveWritesTheCurrentDocument()
    {
        // The file starts with other contents, so finding "new" at the end proves that the save
        // reached the disk.
        const Utils::FilePath path = write("saved.txt", "old");
        QVERIFY(EditorManager::openEditor(path));
        auto document = qobject_cast<TextEditor::TextDocument *>(EditorManager::currentDocument());
        QVERIFY(document);
        document->setPlainText("new");
        // Confirms that the edit marked the document as changed. Otherwise the check after saving
        // would pass without a save.
        QVERIFY(document->isModified());
        ActionManager::command(Constants::SAVE)->action()->trigger();
        QVERIFY(!document->isModified());
        QFile file(path.toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
    }

    void closingTheWindowAsksAboutUnsavedDocuments_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("windowCloses");
        QTest::newRow("discard: closes") << int(QMessageBox::Discard) << true;
        // Cancel has to keep both the window and the unsaved document, whereas Discard gives up
        // both.
        QTest::newRow("cancel: stays open with the document") << int(QMessageBox::Cancel) << false;
    }

    void closingTheWindowAsksAboutUnsavedDocuments()
    {
        QFETCH(int, answer);
        QFETCH(bool, windowCloses);
        QVERIFY(EditorManager::openEditor(write("edited.txt", "a")));
        auto document = qobject_cast<TextEditor::TextDocument *>(EditorManager::currentDocument());
        // The document must differ from its file, as the question is about unsaved changes.
        document->setPlainText("ab");
        bool asked = false;
        QTimer::singleShot(0, this, [&] {
            auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // If no box is up, the function returns and asked stays false, which fails the test
            // below instead of using a null pointer.
            if (!box)
                return;
            asked = true;
            // Clicking the real button makes the box report that answer, which a plain accept() or
            // reject() would not tell apart.
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        // Blocks while the question is open. close() returns false when the window refuses the
        // close event, which is how Cancel shows up here.
        const bool closed = m_window->close();
        QVERIFY(asked);
        QCOMPARE(closed, windowCloses);
        QCOMPARE(m_window->isVisible(), !windowCloses);
        QCOMPARE(Core::DocumentModel::openedDocuments().size(), windowCloses ? 0 : 1);
    }

    void paneButtonNumberMatchesItsShortcut()
    {
        OutputPaneArea *area = m_window->outputPaneArea();
        area->addPane("Test.Second", "Second", new QLabel("second pane"));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        // The ids are in the order of their expected numbers: numbers count from 1 and the list
        // from 0.
        const QList<Utils::Id> panes{Constants::GENERAL_MESSAGES_PANE, "Test.Second"};
        for (int number = 1; number <= panes.size(); ++number) {
            const Utils::Id pane = panes.at(number - 1);
            QToolButton *button = area->button(pane);
            QVERIFY(button);
            // The blank after the number matters: without it "1" would also accept a button that
            // starts with "10".
            QVERIFY2(button->text().startsWith(QString::number(number) + ' '),
                     qPrintable(button->text()));
#ifdef Q_OS_MACOS
            const QKeySequence key(Qt::CTRL | Qt::Key(Qt::Key_0 + number));
#else
            // The digit keys have consecutive codes, so Key_0 + 2 is Key_2.
            const QKeySequence key(Qt::ALT | Qt::Key(Qt::Key_0 + number));
#endif
            // The command's id is the common prefix followed by the pane's own id, so it can be
            // built for a pane the window did not make itself.
            Command *command = ActionManager::command(
                Utils::Id(Constants::OUTPUTPANE_PREFIX).withSuffix(pane.toString()));
            QVERIFY(command);
            QCOMPARE(command->keySequence(), key);
            // The tool tip is compared in the native notation, the form in which the platform
            // shows shortcuts to the user.
            QVERIFY2(button->toolTip().contains(key.toString(QKeySequence::NativeText)),
                     qPrintable(button->toolTip()));

            // All panes are hidden first, so the pane can only have become visible through the
            // key.
            area->hidePanes();
            QTest::keySequence(m_window.get(), key);
            QVERIFY(area->isPaneVisible(pane));
        }
        // The id written out in full must lead to the same shortcut as the constant, so code that
        // uses the plain text keeps finding the pane's command.
        QCOMPARE(ActionManager::command(Constants::OUTPUTPANE_GENERAL_MESSAGES)->keySequence(),
                 ActionManager::command("QtCreator.Pane.GeneralMessages")->keySequence());
    }

    void actionManagerGoesWithTheWindow()
    {
        // The guarded pointers turn null when their objects are destroyed, so they can be asked
        // safely after the window is gone.
        QPointer<ActionManager> manager = ActionManager::instance();
        QVERIFY(manager);
        QCOMPARE(manager->parent(), m_window.get());
        QPointer<Command> exit = ActionManager::command(Constants::EXIT);
        QPointer<ActionContainer> made = ActionManager::createMenu("Test.Menu");
        // The container and its QMenu are separate objects, and one could outlive the other, so
        // both are watched.
        QPointer<QMenu> madeMenu = made->menu();
        QPointer<QMenu> fileMenu = ActionManager::actionContainer(Constants::M_FILE)->menu();
        // All must be set at this point. A pointer that was null from the start would pass the
        // checks below without proving anything.
        QVERIFY(exit && made && madeMenu && fileMenu);

        // No events run between this and the checks, so the window's destructor itself has to take
        // everything along. The reset in cleanup() then finds an empty pointer and does nothing.
        m_window.reset();
        QVERIFY(!manager);
        QVERIFY(!ActionManager::instance());
        QVERIFY(!exit);
        QVERIFY(!made);
        QVERIFY(!madeMenu);
        QVERIFY(!fileMenu);
    }

private:
    // Puts a file into the temporary directory and returns its path, or an empty path if it can't
    // be opened or fully written. An existing file of that name is replaced, so data rows can
    // reuse a name. The file is closed, and its data flushed, when the function returns, before a
    // caller opens it.
    Utils::FilePath write(const QString &name, const QByteArray &contents)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return {};
        return Utils::FilePath::fromString(file.fileName());
    }

    // Lives as long as the test object, across all tests. It is declared before the window, so the
    // window is destroyed first and its files still exist at that moment.
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(tst_MainWindow)

#include "tst_mainwindow.moc"
