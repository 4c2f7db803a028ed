/*
 * Drives the plug-in through a real host window as a user would, by shortcut, menus and settings
 * dialog, and checks the result on screen, in the message log and at a local scripted model
 * server. Qt Test calls init() and cleanup() around every test function and data row, so window
 * and plug-in are new each time, while the server and the temporary folders last for the whole
 * run. Start-up has two steps: initialize(), run in init(), registers actions and panels, and
 * delayedInitialize() creates the client. A test that needs requests answered calls the second
 * step itself and waits for the client to become reachable.
 */
#include "plugin/tesseloplugin.h"

#include "ChatView/chatviewlibrary.h"
#include "completion/tesseloclient.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/providersmanager.h"
#include "support/completionsetup.h"
#include "support/testmodelserver.h"

#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/host/mainwindow.h>
#include <coreplugin/host/navigationwidget.h>
#include <coreplugin/host/optionsdialog.h>
#include <coreplugin/host/outputpanearea.h>
#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <languageclient/languageclientmanager.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/host/projectsettingsdialog.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <projectexplorer/projectpanelfactory.h>
#include <projectexplorer/projectsettingswidget.h>
#include <texteditor/texteditor.h>
#include <utils/pathchooser.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Tesselo::Internal::TesseloPlugin;
using TestSupport::ScriptedReply;

namespace {
// Must match the plug-in's warning to the letter. One test expects it, while others fail if it
// appears, and those would notice nothing if the two texts drifted apart.
const char notReady[] = "The Tesselo is not ready. Please check your connection and settings.";
// Serves both as the expected shortcut of the command and as the keys that trigger() sends, so the
// two cannot differ.
const QKeySequence requestKey(Qt::CTRL | Qt::ALT | Qt::Key_Q);
// One complete JSON line of a streamed answer, with "done" set so that a single chunk ends it. The
// raw string holds no line end, hence the separate "\n" literal.
const QByteArray completionReply = R"({"response":"42;","done":true})"
                                   "\n";
} // namespace

class TesseloPluginTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init(). If a check fails here, Qt Test runs none of the test
    // functions.
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_server.isListening());
        // The chat view library is looked for beside the plug-in; here that holds a file of its
        // name that is no library.
        QVERIFY(m_chatViewDir.isValid());
        QFile junk(m_chatViewDir.filePath("libTesseloChatView.so"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("no library\n");
        junk.close();
        // Set before any plug-in is created, so that every test finds the same unloadable library.
        Tesselo::Chat::ChatViewLibrary::setFolder(m_chatViewDir.path());
        TestSupport::completeWith(m_server);
    }

    // Stops after initialize() on purpose: tests about the time before a client exists need that
    // state, and the others call delayedInitialize() themselves.
    void init()
    {
        // The window comes before the plug-in because initialize() adds a button to its status
        // bar.
        m_window = std::make_unique<Core::Internal::MainWindow>();
        m_window->show();
        // Shortcuts fire only in the active window, so key events sent earlier would be lost.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_plugin = std::make_unique<TesseloPlugin>();
        m_plugin->initialize({}, nullptr);
        // The server outlives the single test. Resetting it keeps requests of an earlier test out
        // of the exact counts compared below, and the route is set afterwards so that it is in
        // place when the test starts.
        m_server.reset();
        m_server.setRoute("/api/generate", ScriptedReply::stream({completionReply}));
    }

    // Also runs after a failed test. Documents are closed while plug-in and window still exist,
    // and the plug-in goes before the window it added its button to.
    void cleanup()
    {
        Core::EditorManager::closeAllDocuments(false);
        m_plugin.reset();
        m_window.reset();
        // Objects given to deleteLater() would otherwise linger into the next test. The null
        // receiver means the pending deletions of all objects are carried out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void guardedMembersStartEmpty()
    {
        // Only constructed, never initialised, and separate from the instance made by init(),
        // whose members may already be filled.
        TesseloPlugin plugin;
        QVERIFY(!plugin.client);
        QVERIFY(!plugin.chatOutputPane);
        QVERIFY(!plugin.navigationPanel);
        QCOMPARE(plugin.metaObject()->className(), "Tesselo::Internal::TesseloPlugin");
    }

    // Where the chat view library cannot be loaded, the chat says why in its place and the
    // reason is reported once, loudly, however many chats are opened; the rest of the plug-in
    // works on.
    void aChatViewThatCannotBeLoadedSaysWhyInItsPlace()
    {
        // Created before the chat is first opened, since a spy records only what is emitted during
        // its lifetime.
        QSignalSpy written(Core::MessageManager::instance(),
                           &Core::MessageManager::messagesWritten);
        // Counts signal emissions, not lines: a call adds 1 only if its second argument is true
        // and its joined text has the phrase. The same text sent with false adds 0.
        const auto flashedReports = [&written] {
            int count = 0;
            for (const QList<QVariant> &call : std::as_const(written))
                count += call.at(1).toBool()
                         && call.at(0).toStringList().join('\n').contains("could not be loaded");
            return count;
        };
        // The message shows the path in the platform's own notation, so the expected path is
        // converted as well.
        const QString expectedPath
            = QDir::toNativeSeparators(m_chatViewDir.filePath("libTesseloChatView.so"));

        Core::ActionManager::command("Tesselo.OpenChat")->action()->trigger();
        Core::Internal::OutputPaneArea *area = m_window->outputPaneArea();
        QVERIFY(area->isPaneVisible("TesseloChat"));
        auto pane = area->pane("TesseloChat")->findChild<QLabel *>("chatViewError");
        QVERIFY(pane);
        QCOMPARE(pane->objectName(), QString("chatViewError"));
        QVERIFY2(pane->text().contains("The chat view library " + expectedPath
                                       + " could not be loaded: "),
                 qPrintable(pane->text()));
        // The spy is never cleared, so this is the total since the test began. It must still be 1
        // after the second chat is opened below.
        QCOMPARE(flashedReports(), 1);

        // Opens the second chat, this time in the navigation area, to show that another failed
        // chat view adds no further report.
        QTest::keyClick(m_window.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        QWidget *side = m_window->navigationWidget()->view("TesseloChat");
        QTRY_VERIFY(side);
        QCOMPARE(side->objectName(), QString("chatViewError"));
        QCOMPARE(flashedReports(), 1);

        // The completion side still answers its shortcut.
        QVERIFY(Core::ActionManager::command("Tesselo.RequestSuggestion")->isActive());
    }

    void initializationRegistersEveryProviderAndTemplate()
    {
        // init() has run initialize(); a second run must leave the same registries behind.
        m_plugin->initialize({}, nullptr);
        // Compares names and order, so adding, renaming or removing a provider means changing this
        // list too.
        QCOMPARE(Tesselo::LLMCore::ProvidersManager::instance()->providersNames(),
                 QStringList({"Claude", "LM Studio", "Ollama", "OpenAI Compatible", "OpenRouter"}));
        const auto *templates = Tesselo::LLMCore::PromptTemplateManager::instance();
        // FIM templates are checked by number alone, the chat templates below by their exact names
        // and order.
        QCOMPARE(templates->fimTemplatesNames().size(), 14);
        QCOMPARE(templates->chatTemplatesNames(),
                 QStringList({"Alpaca",
                              "Basic Chat",
                              "ChatML",
                              "Claude Chat",
                              "Claude Code Completion",
                              "Llama 2",
                              "Llama 3",
                              "Ollama Auto Chat"}));
    }

    void requestActionIsRegisteredWithItsShortcut()
    {
        Core::Command *command = Core::ActionManager::command("Tesselo.RequestSuggestion");
        QVERIFY(command);
        QVERIFY(command->isActive());
        QCOMPARE(command->keySequence(), requestKey);
        // This is the plug-in's own action behind the command. Having the plug-in as parent, it is
        // deleted along with it.
        QAction *action = command->actionForContext();
        QCOMPARE(action->parent(), m_plugin.get());
        QCOMPARE(action->text(), QString("Request Tesselo Suggestion"));
        QCOMPARE(action->toolTip(),
                 QString("Generate Tesselo suggestion at the current cursor position."));
        QVERIFY(!action->icon().isNull());
    }

    void statusBarButtonOffersTheCommandInItsMenu()
    {
        auto button
            = m_window->statusBar()->findChild<QToolButton *>("TesseloRequestSuggestionButton");
        QVERIFY(button);
        QVERIFY(button->isVisible());
        // Clicking it leaves the keyboard where the user types.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        Core::Command *command = Core::ActionManager::command("Tesselo.RequestSuggestion");
        QMenu *menu = button->findChild<QMenu *>();
        QVERIFY(menu);
        // Needed before constFirst(), which must not be called on an empty list.
        QVERIFY(!menu->actions().isEmpty());
        // The command itself, so the menu shows its shortcut and runs the current action.
        QAction *request = menu->actions().constFirst();
        QCOMPARE(request, command->action());
        QCOMPARE(request->text(), QString("Request Tesselo Suggestion"));
        QCOMPARE(request->shortcut(), requestKey);
        // It sits in the right corner, after every other status-bar widget.
        const int right = button->mapTo(m_window.get(), QPoint(button->width(), 0)).x();
        // The right edge is measured in window coordinates and must lie within 40 pixels of the
        // window's edge: in a window 800 wide, 770 passes and 760 does not.
        QVERIFY(right > m_window->width() - 40);
    }

    // Tools > Tesselo, registered through the action manager as a plug-in does on the platform.
    void toolsMenuHoldsTheTesseloCommands()
    {
        QMenu *tools = Core::ActionManager::actionContainer(Core::Constants::M_TOOLS)->menu();
        QMenu *tesselo = nullptr;
        for (QAction *action : tools->actions()) {
            // The ampersand that marks a menu's keyboard letter is removed first, so "&Tesselo"
            // matches as well. Entries without a submenu, such as separators, are passed over.
            if (action->menu() && action->text().remove('&') == "Tesselo")
                tesselo = action->menu();
        }
        QVERIFY(tesselo);
        QStringList texts;
        for (QAction *action : tesselo->actions())
            texts << action->text();
        // The order counts too: the checks below take the first entry to be the request command
        // and treat the rest alike.
        QCOMPARE(texts,
                 (QStringList{"Request Tesselo Suggestion",
                              "Open Chat",
                              "Check Setup...",
                              "Tesselo Settings..."}));
        QAction *request = tesselo->actions().constFirst();
        QCOMPARE(request, Core::ActionManager::command("Tesselo.RequestSuggestion")->action());
        QCOMPARE(request->shortcut(), requestKey);
        // None of them may take the IDE's preferences' place in the application menu on macOS.
        for (QAction *action : tesselo->actions().mid(1))
            QCOMPARE(action->menuRole(), QAction::NoRole);

        // A second initialisation adds no second menu.
        m_plugin->initialize();
        // Each entry adds 0 or 1, so a second menu of the same name would make 2.
        int menus = 0;
        for (QAction *action : tools->actions())
            menus += action->menu() && action->text().remove('&') == "Tesselo";
        QCOMPARE(menus, 1);
    }

    void toolsMenuCommandsDoWhatTheySay()
    {
        Core::Internal::OutputPaneArea *area = m_window->outputPaneArea();
        // Starts from hidden panes, so that a visible chat pane can only be the work of the
        // command.
        area->hidePanes();
        Core::ActionManager::command("Tesselo.OpenChat")->action()->trigger();
        QVERIFY(area->isPaneVisible("TesseloChat"));

        Core::ActionManager::command("Tesselo.CheckSetup")->action()->trigger();
        QWidget *check = nullptr;
        // This dialog does not block trigger(), so it can be looked for afterwards among the open
        // windows. Asking for the class by name spares the test its header.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->inherits("Tesselo::Settings::SetupCheckDialog"))
                check = widget;
        }
        QVERIFY(check);
        check->close();

        Utils::Id shownPage;
        // The settings dialog is modal and keeps trigger() from returning until it is closed. The
        // inspection is therefore queued beforehand and runs inside the dialog's own event loop,
        // where reject() lets trigger() return; only then is shownPage compared.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), 10000);
            auto dialog
                = qobject_cast<Core::Internal::OptionsDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shownPage = dialog->currentPageId();
            dialog->reject();
        });
        Core::ActionManager::command("Tesselo.OpenSettings")->action()->trigger();
        QCOMPARE(shownPage, Utils::Id("Tesselo.1GeneralSettingsPageId"));
    }

    // The values are those trigger() understands. Two other tests borrow this table, so a new row
    // here runs in all three.
    void requestWithoutClientWarns_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("shortcut") << "shortcut";
        QTest::newRow("status-bar menu") << "menu";
        QTest::newRow("command") << "command";
    }

    void requestWithoutClientWarns()
    {
        QFETCH(QString, how);
        // Before the delayed initialisation there is no client yet.
        QVERIFY(openFile("early.cpp", "int early;\n"));
        // Has to be set before the trigger. Besides hiding the warning, it makes the test fail if
        // the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, notReady);
        trigger(how);
    }

    // Qt Test finds the rows of a test through the function of the same name ending in _data, so
    // the shared table needs this forwarding slot.
    void requestWithoutATextEditorDoesNothing_data() { requestWithoutClientWarns_data(); }

    void requestWithoutATextEditorDoesNothing()
    {
        QFETCH(QString, how);
        // The precondition of the test: cleanup() has closed the documents of earlier tests.
        QVERIFY(!TextEditor::TextEditorWidget::currentTextEditorWidget());
        // Turns a matching warning into a failure for the rest of this test. The text is escaped
        // because its full stops would otherwise match any character.
        QTest::failOnWarning(QRegularExpression(QRegularExpression::escape(notReady)));
        trigger(how);
        QVERIFY(m_plugin->delayedInitialize());
        // The same request again, now with a client present: without an editor it must still send
        // nothing.
        trigger(how);
        QCOMPARE(m_server.requestCount(), 0);
    }

    void requestWithAReachableClientAsksAtOnce_data() { requestWithoutClientWarns_data(); }

    void requestWithAReachableClientAsksAtOnce()
    {
        QFETCH(QString, how);
        QVERIFY(openFile("asked.cpp", "int asked = \n"));
        // The file is already open when the client is created, so the client has to take up
        // existing documents too.
        QVERIFY(m_plugin->delayedInitialize());
        QVERIFY(m_plugin->client);
        // The client learns through the event loop that the server answers, so this has to be
        // waited for; a request made earlier could still meet the warning.
        QTRY_VERIFY(m_plugin->client->reachable());
        QTest::failOnWarning(QRegularExpression(QRegularExpression::escape(notReady)));
        trigger(how);
        QVERIFY(m_server.waitForRequests(1));
        // Finding the file's text in the prompt shows that the request was made from the current
        // editor.
        QVERIFY(m_server.lastRequest().json().value("prompt").toString().contains("int asked"));
    }

    void requestInAProjectWithCompletionOffSendsNothingAndDoesNotWarn()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ProjectExplorer::Project *project
            = ProjectExplorer::Host::openProject(Utils::FilePath::fromString(folder.path()));
        QVERIFY(project);
        // A failing check returns from the test at once. The guard closes the project even then,
        // so that it does not stay open for later tests.
        const auto closeProject
            = qScopeGuard([project] { ProjectExplorer::Host::closeProject(project); });
        TestSupport::switchCompletionOff(project);
        // Written by hand because openFile() puts its files in m_files, outside this project.
        QFile disabled(folder.filePath("off.cpp"));
        QVERIFY(disabled.open(QIODevice::WriteOnly));
        disabled.write("int off = \n");
        disabled.close();

        // The client is made ready with a file outside the project in front, so that the
        // switched-off project is the only thing that can hold back the next request.
        QVERIFY(openFile("on.cpp", "int on = \n"));
        QVERIFY(m_plugin->delayedInitialize());
        QTRY_VERIFY(m_plugin->client->reachable());
        QVERIFY(Core::EditorManager::openEditor(Utils::FilePath::fromString(disabled.fileName())));
        QTest::failOnWarning(QRegularExpression(QRegularExpression::escape(notReady)));
        trigger("shortcut");

        // The request for a file outside the project, asked for afterwards, is the only one.
        QVERIFY(openFile("on.cpp", "int on = \n"));
        // That nothing was sent cannot be waited for, so a permitted request follows as a marker.
        // Had the first one gone out as well, the count would be 2 instead of 1.
        trigger("shortcut");
        QVERIFY(m_server.waitForRequests(1));
        QCoreApplication::processEvents();
        QCOMPARE(m_server.requestCount(), 1);
        QVERIFY(m_server.lastRequest().json().value("prompt").toString().contains("int on"));
    }

    void delayedInitializeReplacesTheClient()
    {
        QVERIFY(m_plugin->delayedInitialize());
        // A QPointer turns null when its object is destroyed, which is how the end of the old
        // client is seen below.
        QPointer<Tesselo::TesseloClient> first = m_plugin->client;
        QVERIFY(first);
        QTRY_VERIFY(first->reachable());
        QCOMPARE(LanguageClient::LanguageClientManager::clients(),
                 QList<LanguageClient::Client *>{first});

        QVERIFY(m_plugin->delayedInitialize());
        QVERIFY(m_plugin->client);
        // The first client is still allowed to exist at this point; only its replacement has to be
        // immediate.
        QVERIFY(m_plugin->client != first);
        QTRY_VERIFY(m_plugin->client->reachable());
        // The old one was shut down and goes from the event loop.
        QTRY_VERIFY(!first);
        QCOMPARE(LanguageClient::LanguageClientManager::clients(),
                 QList<LanguageClient::Client *>{m_plugin->client});
    }

    void shutdownWithoutClientIsSynchronous()
    {
        QSignalSpy finished(m_plugin.get(),
                            &ExtensionSystem::IPlugin::asynchronousShutdownFinished);
        // The value 0 stands for a synchronous shutdown: the host need not wait, so the finished
        // signal must not come either.
        QCOMPARE(int(m_plugin->aboutToShutdown()), 0);
        QCOMPARE(finished.count(), 0);
    }

    // Follows the whole exchange: the plug-in answers that its shutdown is asynchronous, the host
    // ends the client, and only then does the plug-in report that it has finished.
    void shutdownWithClientEndsWhenTheHostHasEndedTheClient()
    {
        QVERIFY(m_plugin->delayedInitialize());
        QPointer<Tesselo::TesseloClient> client = m_plugin->client;
        QSignalSpy finished(m_plugin.get(),
                            &ExtensionSystem::IPlugin::asynchronousShutdownFinished);
        QCOMPARE(int(m_plugin->aboutToShutdown()), 1);
        // The plug-in neither stops nor deletes the client itself.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        QVERIFY(client);
        // Still reachable, so announcing the shutdown has not cut the client off.
        QTRY_VERIFY(client->reachable());

        LanguageClient::LanguageClientManager::shutdownClient(client);
        QVERIFY(finished.wait());
        // By the time the signal arrives the client must be destroyed already, not merely marked
        // for deletion.
        QVERIFY(!client);
    }

    void destructionDeletesWhatIsStillThere()
    {
        QVERIFY(m_plugin->delayedInitialize());
        QPointer<Tesselo::TesseloClient> client = m_plugin->client;
        // The real chat hosts made by the initialisation give way to stand-ins.
        delete m_plugin->chatOutputPane.data();
        delete m_plugin->navigationPanel.data();
        QPointer<QObject> pane = new QObject(m_plugin.get());
        QPointer<QObject> panel = new QObject;
        QPointer<QObject> goneEarly = new QObject;
        m_plugin->chatOutputPane = pane;
        m_plugin->navigationPanel = goneEarly;
        // An object destroyed earlier is not deleted twice.
        delete goneEarly.data();
        // Both objects put into navigationPanel die before the plug-in does, so the guarded member
        // is null when the destructor runs.
        m_plugin->navigationPanel = panel;
        delete panel.data();

        // No event loop runs between this and the checks, so client and pane must be deleted
        // within the destruction itself. The later reset in cleanup() then finds nothing to do.
        m_plugin.reset();
        QVERIFY(!client);
        QVERIFY(!pane);
        QVERIFY(LanguageClient::LanguageClientManager::clients().isEmpty());
    }

    void projectPanelKeepsItsRowsAtTheTopAndTakesAFolderStillToBeMade()
    {
        // A user resource folder of this test alone: nothing has made the chat folder yet.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const Utils::FilePath previousHome = Core::Host::settingsPath();
        // Changed before the project is opened, so that its default chat folder falls under this
        // home, as checked further down.
        Core::Host::setSettingsPath(home.path());
        const auto restoreHome
            = qScopeGuard([&] { Core::Host::setSettingsPath(previousHome.toString()); });
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ProjectExplorer::Project *project
            = ProjectExplorer::Host::openProject(Utils::FilePath::fromString(folder.path()));
        QVERIFY(project);
        const auto closeProject
            = qScopeGuard([project] { ProjectExplorer::Host::closeProject(project); });

        ProjectExplorer::ProjectPanelFactory *factory = nullptr;
        for (auto candidate : ProjectExplorer::ProjectPanelFactory::factories()) {
            if (candidate->displayName() == "Tesselo")
                factory = candidate;
        }
        QVERIFY(factory);
        ProjectExplorer::ProjectSettingsWidget *widget = factory->createWidget(project);
        // Declared after the guards and therefore destroyed first, while the project is still open
        // and the settings path still points to this test's home.
        std::unique_ptr<QWidget> panel(ProjectExplorer::Internal::createProjectPanel(widget));
        panel->resize(600, 800);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        // The rows are examined with the project's own settings in force instead of the global
        // ones.
        widget->setUseGlobalSettings(false);

        auto chooser = widget->findChild<Utils::PathChooser *>();
        QCheckBox *enable = nullptr;
        for (QCheckBox *box : widget->findChildren<QCheckBox *>()) {
            if (box->text() == "Enable Tesselo")
                enable = box;
        }
        QVERIFY(chooser && enable);

        // However tall the panel, the path row sits just below the switch.
        const int enableBottom = enable->mapTo(widget, QPoint(0, enable->height())).y();
        const int pathTop = chooser->lineEdit()->mapTo(widget, QPoint()).y();
        QVERIFY2(pathTop - enableBottom < 50, qPrintable(QString::number(pathTop - enableBottom)));

        // A fresh project's chat folder does not exist yet: not an error, and said so.
        QVERIFY(!chooser->filePath().exists());
        QVERIFY(chooser->filePath().isChildOf(Utils::FilePath::fromString(home.path())));
        QVERIFY2(chooser->isValid(), qPrintable(chooser->errorMessage()));
        QCOMPARE(chooser->lineEdit()->toolTip(), QString("The folder will be created."));

        // A file where the folder should be is an error.
        QFile file(folder.filePath("history"));
        // Opening for writing is enough to create the file, which may stay empty.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Goes through the line edit, as typed text would, so the chooser checks the path again.
        chooser->lineEdit()->setText(file.fileName());
        QVERIFY(!chooser->isValid());
        QVERIFY(chooser->lineEdit()->toolTip().contains("is not a directory"));
    }

private:
    // Writes the file into m_files and opens it in an editor. An existing file of that name is
    // overwritten. A failed or short write returns false, and closing before opening makes sure
    // the editor reads the full contents.
    bool openFile(const QString &name, const QByteArray &contents)
    {
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return false;
        file.close();
        return Core::EditorManager::openEditor(Utils::FilePath::fromString(file.fileName()));
    }

    // Asks for a suggestion in the way named by the data row. Any value other than "shortcut" and
    // "menu" runs the command's action directly.
    void trigger(const QString &how)
    {
        if (how == "shortcut") {
            QTest::keySequence(m_window.get(), requestKey);
        } else if (how == "menu") {
            auto button
                = m_window->statusBar()->findChild<QToolButton *>("TesseloRequestSuggestionButton");
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            auto menu = button->findChild<QMenu *>();
            QVERIFY(menu);
            // The menu opens through the event loop, and its entries can be clicked only once it
            // is shown.
            QTRY_VERIFY(menu->isVisible());
            QAction *request = menu->actions().value(0);
            QVERIFY(request);
            // The entry has no widget of its own, so the click goes to the menu at the middle of
            // the entry's rectangle.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(request).center());
            // An open popup takes the mouse and keyboard input, so the test goes on only after it
            // has closed.
            QTRY_VERIFY(!menu->isVisible());
        } else {
            Core::ActionManager::command("Tesselo.RequestSuggestion")->action()->trigger();
        }
    }

    QTemporaryDir m_files;
    QTemporaryDir m_chatViewDir;
    TestSupport::TestModelServer m_server;
    // Declared before the plug-in, so that the plug-in is destroyed first even without cleanup().
    std::unique_ptr<Core::Internal::MainWindow> m_window;
    std::unique_ptr<TesseloPlugin> m_plugin;
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TesseloPluginTest)

#include "tst_tesseloplugin.moc"
