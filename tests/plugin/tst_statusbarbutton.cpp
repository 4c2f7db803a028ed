// The Tesselo status-bar button as a user meets it: a real main window with the plug-in, its
// completion client and in-process server, a real editor, and the test model server as the
// Ollama URL. Time is the status's clock, driven by the test: nothing here sleeps to let a
// second pass.

#include "completion/completionstatus.h"
#include "completion/tesseloclient.h"
#include "plugin/completionstatusbutton.h"
#include "plugin/tesseloplugin.h"
#include "settings/codecompletionsettings.h"
#include "settings/projectsettings.h"
#include "settings/settingspageconstants.h"
#include "settingsui/setupcheckdialog.h"
#include "support/completionsetup.h"
#include "support/quietoffscreen.h"
#include "support/testmodelserver.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/mainwindow.h>
#include <coreplugin/host/optionsdialog.h>
#include <languageclient/languageclientmanager.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <texteditor/texteditor.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using Tesselo::CompletionStatus;
using Tesselo::Internal::CompletionStatusButton;
using Tesselo::Internal::TesseloPlugin;
using TextEditor::TextEditorWidget;

namespace {

// Sent to the main window rather than to the editor, so the tests reach the request through the
// shortcut and see that focus stays in the editor.
const QKeySequence requestKey(Qt::CTRL | Qt::ALT | Qt::Key_Q);

// Builds one record of the streamed reply: compact JSON closed by a newline that separates it from
// the next. For example, ("Val", false) gives {"done":false,"response":"Val"} and a line end.
QByteArray ollamaLine(const QString &text, bool done)
{
    return QJsonDocument(QJsonObject{{"response", text}, {"done", done}})
               .toJson(QJsonDocument::Compact)
           + '\n';
}

// The whole reply is a single record that is already done. Tests that must look at the running
// state add step() and release it with sendPieces().
ScriptedReply completing(const QString &text)
{
    return ScriptedReply::stream({ollamaLine(text, true)});
}

// Separators become "--", so one list comparison covers the entries, their order and their
// grouping.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

} // namespace

// The window, plug-in, client and button are built anew for each test, while the server, the file
// folder and the process-wide CompletionStatus are shared. State left in those shared objects has
// to be cleared in init() or cleanup(), or it leaks into the next test.
class tst_StatusBarButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_server.isListening());
        TestSupport::hideOffscreenPlatformNoise();
    }

    // The order matters: settings, clock and server route are in place before the plug-in starts,
    // and the window exists before the plug-in because the button is looked up in its status bar.
    void init()
    {
        TestSupport::completeWith(m_server);
        auto &settings = Tesselo::Settings::codeCompletionSettings();
        settings.ccAutoCompletion.setValue(true);
        settings.ccMultilineCompletion.setValue(true);
        settings.ccStream.setValue(true);
        // Kept short so that tests which type do not wait long for the automatic request.
        settings.startSuggestionTimer.setValue(50);

        // The starting value is arbitrary, since the tests look at differences: moving from 100000
        // to 100850 reads as a wait of 850 ms.
        m_now = 100000;
        status().reset();
        status().setClock([this] { return m_now; });

        // Clears what the previous test left behind before the plug-in starts, so that
        // waitForRequests(1) does not count an earlier test's request.
        m_server.reset();
        m_server.setRoute("/api/generate", completing("Value = 42;"));
        m_window = std::make_unique<Core::Internal::MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_plugin = std::make_unique<TesseloPlugin>();
        m_plugin->initialize({}, nullptr);
        QVERIFY(m_plugin->delayedInitialize());
        // value(0) yields null for an empty list, so a client that was not created fails the check
        // below instead of crashing.
        m_client = qobject_cast<Tesselo::TesseloClient *>(
            LanguageClient::LanguageClientManager::clients().value(0));
        QVERIFY(m_client);
        // The client comes up while the event loop runs. Waiting here keeps a test's first request
        // from racing that start.
        QTRY_VERIFY(m_client->reachable());
        m_button = m_window->statusBar()->findChild<CompletionStatusButton *>(
            "TesseloRequestSuggestionButton");
        QVERIFY(m_button);
    }

    // Takes things down in the reverse order of init(): documents first, while window and plug-in
    // still exist, then the plug-in, then the window it added its button to.
    void cleanup()
    {
        Core::EditorManager::closeAllDocuments(false);
        m_plugin.reset();
        m_window.reset();
        // No event loop runs between tests, so objects queued with deleteLater() are destroyed
        // here by hand rather than lingering into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The clock's lambda captures this test object, which the status singleton can outlive, so
        // it must not stay installed.
        status().setClock({});
        status().reset();
        m_server.closeAllConnections();
    }

    // The tooltip is compared whole, which also proves that no line about a last completion or a
    // last error is present.
    void startsIdleWithNothingToReport()
    {
        QCOMPARE(state(), QString("idle"));
        QCOMPARE(m_button->text(), QString());
        QCOMPARE(m_button->toolTip(),
                 QString("Tesselo code completion: idle\nClick for the Tesselo menu."));
        QVERIFY(!m_button->elapsedTimer()->isActive());
    }

    // waitMs is how far the clock moves while the request runs. Below a second the latency is
    // given in milliseconds, above it in seconds with one decimal, so 2400 becomes "2.4 s".
    void aCompletionThatArrivesShowsItsLatencyAndEndsIdle_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QString>("latency");
        QTest::addColumn<bool>("multiLine");
        QTest::newRow("under a second") << 850 << "850 ms" << true;
        QTest::newRow("over a second") << 2400 << "2.4 s" << true;
        // The rest of the model's reply is cut off once the first line is in: not a failure.
        QTest::newRow("first line only") << 120 << "120 ms" << false;
    }

    // The reply comes in two pieces that the server holds until told to send them. This lets the
    // test see the running state and set the latency before anything arrives.
    void aCompletionThatArrivesShowsItsLatencyAndEndsIdle()
    {
        QFETCH(int, waitMs);
        QFETCH(QString, latency);
        QFETCH(bool, multiLine);
        Tesselo::Settings::codeCompletionSettings().ccMultilineCompletion.setValue(multiLine);
        m_server.setRoute(
            "/api/generate",
            ScriptedReply::stream({ollamaLine("Value = 42;\n", false), ollamaLine("more();", true)})
                .step());
        // Column 12 is the end of "int value = ", where the completion is to be inserted.
        TextEditorWidget *editor = open("latency.cpp", "int value = \n", 0, 12);
        QVERIFY(editor->hasFocus());
        // Created after the editor is open, so it counts the changes of this request: at least one
        // into running and one back to idle.
        QSignalSpy changes(&status(), &CompletionStatus::changed);

        QTest::keySequence(m_window.get(), requestKey);
        QVERIFY(m_server.waitForRequests(1));
        QCOMPARE(state(), QString("running"));

        // The clock has to move after the request has reached the server and before the reply is
        // released, because that gap is the latency shown.
        m_now += waitMs;
        QVERIFY(m_server.sendPieces(multiLine ? 2 : 1));
        QTRY_VERIFY(editor->suggestionVisible());
        QCOMPARE(state(), QString("idle"));
        // The second piece was not sent, so the connection can close here only because the client
        // drops it. The state must stay idle after that too.
        if (!multiLine)
            QTRY_COMPARE(m_server.openConnectionCount(), 0);
        QCOMPARE(m_button->text(), QString());
        QVERIFY(m_button->toolTip().contains("Last completion: " + latency));
        QVERIFY(!m_button->toolTip().contains("Last error"));
        QVERIFY(!m_button->elapsedTimer()->isActive());
        // Every change came and went without taking the keyboard or raising a window.
        QVERIFY(changes.count() >= 2);
        QVERIFY(editor->hasFocus());
        QCOMPARE(QApplication::activeWindow(), m_window.get());
    }

    // Moves the clock and fires the button's timer by hand, which makes both the number shown and
    // the next wake-up time exact.
    void aRequestStillRunningShowsItsWaitInWholeSeconds()
    {
        m_server.setRoute("/api/generate", ScriptedReply::never());
        // Asked for by typing, so that a cursor move abandons the request.
        TextEditorWidget *editor = open("slow.cpp", "int \n", 0, 4);
        QTest::keyClicks(editor, "ab");
        QVERIFY(m_server.waitForRequests(1));

        QCOMPARE(state(), QString("running"));
        // Most completions come within the first second: no number yet.
        QCOMPARE(m_button->text(), QString());
        QVERIFY(m_button->toolTip().startsWith("Tesselo code completion: waiting for the model\n"));
        QTimer *timer = m_button->elapsedTimer();
        QVERIFY(timer->isActive());
        // No time has passed on the clock yet, so the first whole second is a full 1000 ms away.
        QCOMPARE(timer->interval(), 1000);

        m_now += 1000;
        fire(timer);
        QCOMPARE(m_button->text(), QString("1 s"));
        QVERIFY(m_button->toolTip().startsWith(
            "Tesselo code completion: waiting for the model (1 s)\n"));
        // Woken again at the next whole second of the wait.
        m_now += 1700;
        fire(timer);
        QCOMPARE(m_button->text(), QString("2 s"));
        QVERIFY(timer->isActive());
        // The wait is now 1000 + 1700 = 2700 ms, shown rounded down as 2 s, and the next whole
        // second is 300 ms off.
        QCOMPARE(timer->interval(), 300);

        // The user moves on: the request is abandoned, which is not an error.
        QTest::keyClick(editor, Qt::Key_Left);
        QTRY_COMPARE(state(), QString("idle"));
        QCOMPARE(m_button->text(), QString());
        QVERIFY(!m_button->toolTip().contains("Last error"));
        // An abandoned request has no latency to report either.
        QVERIFY(!m_button->toolTip().contains("Last completion"));
        QVERIFY(!timer->isActive());
        QVERIFY(editor->hasFocus());
    }

    // The first column picks the branch that sets up the failure. The second is a part of the
    // message that must turn up in the tooltip.
    void aFailedRequestWarnsUntilTheNextSuccess_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("model missing (404 with the server's message)")
            << "404"
            << "model 'qwen2.5-coder:7b' not found";
        QTest::newRow("server error without JSON") << "500 text"
                                                   << "Internal Server Error";
        QTest::newRow("server refusing connections") << "refused"
                                                     << "Connection refused";
        QTest::newRow("stream cut off") << "cut"
                                        << "reply ended before the model finished";
        QTest::newRow("no such provider") << "provider"
                                          << "No provider found with name: Nope";
    }

    void aFailedRequestWarnsUntilTheNextSuccess()
    {
        QFETCH(QString, how);
        QFETCH(QString, errorPart);
        auto &general = Tesselo::Settings::generalSettings();
        if (how == "404") {
            m_server.enqueue(
                ScriptedReply::json(404, R"({"error":"model 'qwen2.5-coder:7b' not found"})"),
                "/api/generate");
        } else if (how == "500 text") {
            m_server.enqueue(ScriptedReply::text(500, "boom"), "/api/generate");
        } else if (how == "refused") {
            // This server lives only inside the branch. Its URL outlasts it in the settings, so by
            // the time of the request nothing listens at that address.
            TestModelServer gone;
            general.ccUrl.setValue(gone.baseUrl());
        } else if (how == "cut") {
            // The one record says done is false, so the reply ends without the model having
            // reported its end.
            m_server.enqueue(ScriptedReply::stream({ollamaLine("Val", false)},
                                                   ScriptedReply::Framing::ContentLength),
                             "/api/generate");
        } else if (how == "provider") {
            general.ccProvider.setValue("Nope");
        }

        TextEditorWidget *editor = open("failing.cpp", "int value = \n", 0, 12);
        // Taken before the request as the reference: the icon must differ from it after the
        // failure and match it again after the success.
        const QImage idleLook = look();
        QTest::keySequence(m_window.get(), requestKey);
        QTRY_COMPARE(state(), QString("failed"));
        // In the warning colour.
        QVERIFY(look() != idleLook);
        QVERIFY(!editor->suggestionVisible());
        QVERIFY2(m_button->toolTip().startsWith(
                     "Tesselo code completion: the last request failed\nLast error: "),
                 qPrintable(m_button->toolTip()));
        QVERIFY2(m_button->toolTip().contains(errorPart), qPrintable(m_button->toolTip()));
        QVERIFY(!m_button->elapsedTimer()->isActive());
        QVERIFY(editor->hasFocus());

        // The next request runs with the error still known; its success clears it.
        TestSupport::completeWith(m_server);
        // Held back by step(), so the running state can be checked while the old error is still in
        // the tooltip. By now the general settings changed by the "refused" and "provider" rows
        // must be usable again.
        m_server.setRoute("/api/generate", completing("Value = 42;").step());
        QTest::keySequence(m_window.get(), requestKey);
        QTRY_COMPARE(state(), QString("running"));
        QVERIFY(m_button->toolTip().contains(errorPart));
        m_now += 300;
        QVERIFY(m_server.sendPieces(1));
        QTRY_VERIFY(editor->suggestionVisible());
        QCOMPARE(state(), QString("idle"));
        QCOMPARE(look(), idleLook);
        QVERIFY(!m_button->toolTip().contains("Last error"));
        QVERIFY(m_button->toolTip().contains("Last completion: 300 ms"));
    }

    void theMenuOffersTheWaysOn()
    {
        open("outside.cpp", "int outside;\n", 0, 0);
        QMenu *menu = openMenu();
        QCOMPARE(menuTexts(menu),
                 (QStringList{"Request Tesselo Suggestion",
                              "Check Setup...",
                              "Tesselo Settings...",
                              "--",
                              "Completion in This Project"}));
        // A file outside every project has no project switch to turn.
        QVERIFY(!m_button->projectAction()->isEnabled());
        menu->close();
    }

    // A modal dialog runs its own event loop, which can keep the click from returning until the
    // dialog closes. The poll timer is therefore started before the click, and reads the page and
    // dismisses the dialog from inside that loop.
    void theSettingsEntryOpensTheGeneralPage()
    {
        QString pageShown;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&pageShown] {
            if (auto dialog = qobject_cast<Core::Internal::OptionsDialog *>(
                    QApplication::activeModalWidget())) {
                pageShown = dialog->currentPageId().toString();
                dialog->reject();
            }
        });
        poll.start(10);
        clickEntry(openMenu(), m_button->settingsAction());
        QTRY_COMPARE(pageShown,
                     QString::fromLatin1(Tesselo::Settings::Constants::GENERAL_SETTINGS_PAGE_ID));
    }

    void theCheckSetupEntryOpensTheCheckWithoutBlockingTheWindow()
    {
        clickEntry(openMenu(), m_button->checkSetupAction());
        QPointer<Tesselo::Settings::SetupCheckDialog> dialog;
        // The inner parentheses hold an assignment that is repeated on each try, so the pointer is
        // filled as soon as the dialog appears under the main window.
        QTRY_VERIFY((dialog = m_window->findChild<Tesselo::Settings::SetupCheckDialog *>()));
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        dialog->close();
        // Closing must also delete the dialog, which the QPointer shows by turning null.
        QTRY_VERIFY(!dialog);
    }

    void theProjectEntrySwitchesCompletionForTheCurrentProject()
    {
        // Declared before the guard below, so the folder is removed after the project in it has
        // been closed.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ProjectExplorer::Project *project
            = ProjectExplorer::Host::openProject(Utils::FilePath::fromString(folder.path()));
        QVERIFY(project);
        // QVERIFY and QCOMPARE return from the test on failure, so the guard is what closes the
        // project on those paths as well.
        const auto closeProject
            = qScopeGuard([project] { ProjectExplorer::Host::closeProject(project); });
        TextEditorWidget *editor = open(folder.filePath("inside.cpp"), "int \n", 0, 4);

        QMenu *menu = openMenu();
        QAction *toggle = m_button->projectAction();
        QVERIFY(toggle->isEnabled());
        QVERIFY(toggle->isCheckable());
        QCOMPARE(toggle->text(), "Completion in Project \"" + project->displayName() + "\"");
        // A new project follows the general switch, which is on.
        QVERIFY(toggle->isChecked());

        clickEntry(menu, toggle);
        // Read through a fresh ProjectSettings object and from the client, so both the setting and
        // its effect are checked.
        QVERIFY(!Tesselo::Settings::ProjectSettings(project).isEnabled());
        QVERIFY(!m_client->isEnabledForProject(project));
        // Neither typing nor the shortcut asks while it is off.
        QTest::keyClicks(editor, "ab");
        QTest::keySequence(m_window.get(), requestKey);

        menu = openMenu();
        QVERIFY(!toggle->isChecked());
        clickEntry(menu, toggle);
        QVERIFY(Tesselo::Settings::ProjectSettings(project).isEnabled());
        // Typing in the document that was open all along asks again, and only that asked.
        QTest::keyClicks(editor, "cd");
        QVERIFY(m_server.waitForRequests(1));
        QTRY_VERIFY(editor->suggestionVisible());
        // Together with the wait above, this proves that the "ab" and the shortcut sent nothing
        // while completion was off, and that "cd" made a single request.
        QCOMPARE(m_server.requestCount(), 1);
        // The "ab" typed while completion was off must be in the prompt, so the client's view of
        // the document has to keep up even then: "int " + "ab" + "cd".
        QVERIFY(m_server.lastRequest().json().value("prompt").toString().contains("int abcd"));
        QCOMPARE(state(), QString("idle"));
    }

private:
    static CompletionStatus &status() { return CompletionStatus::instance(); }

    QString state() const { return m_button->property("completionState").toString(); }
    // QIcon has no comparison of its own, so the icon is rendered at a fixed size and compared as
    // an image.
    QImage look() const { return m_button->icon().pixmap(16).toImage(); }

    // Emits timeout directly instead of waiting for the real interval. A failed check returns from
    // this helper, not from the calling test, though the test is still marked as failed.
    static void fire(QTimer *timer)
    {
        QVERIFY(timer->isActive());
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    }

    // Returns null if the menu does not show within the default waiting time. clickEntry() checks
    // for that before using the pointer.
    QMenu *openMenu()
    {
        QTest::mouseClick(m_button, Qt::LeftButton);
        QMenu *menu = m_button->actionsMenu();
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
            return nullptr;
        return menu;
    }

    // Clicks at the entry's position as a user would, rather than triggering the action, so the
    // entry has to be in the menu and enabled. It returns once the menu has closed.
    static void clickEntry(QMenu *menu, QAction *action)
    {
        QVERIFY(menu && menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
    }

    // Relative names go into the shared folder and absolute ones are used as given, which lets a
    // test put a file inside a project. Line and column count from zero.
    TextEditorWidget *open(const QString &name, const QString &contents, int line, int column)
    {
        return openEditorAt(
            QDir::isAbsolutePath(name) ? name : m_files.filePath(name), contents, line, column);
    }

    // Milliseconds on the status's clock, which stands still until a test adds to it.
    qint64 m_now = 0;
    QTemporaryDir m_files;
    TestModelServer m_server;
    // Declared before the plug-in, so that if cleanup() has not emptied them, the plug-in is still
    // destroyed first.
    std::unique_ptr<Core::Internal::MainWindow> m_window;
    std::unique_ptr<TesseloPlugin> m_plugin;
    // Neither this nor the button is owned here. As QPointers they turn null when the objects go
    // away during cleanup().
    QPointer<Tesselo::TesseloClient> m_client;
    QPointer<CompletionStatusButton> m_button;
};

// Supplies main() with the QApplication that the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_StatusBarButton)

#include "tst_statusbarbutton.moc"
