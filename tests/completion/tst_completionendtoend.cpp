// Completion as a user meets it: a real main window with the plug-in, its client and in-process
// server, a real editor, and the test model server as the Ollama URL.

#include "completion/completionstatus.h"
#include "completion/tesseloclient.h"
#include "plugin/tesseloplugin.h"
#include "settings/codecompletionsettings.h"
#include "support/completionsetup.h"
#include "support/logcapture.h"
#include "support/testmodelserver.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/mainwindow.h>
#include <languageclient/languageclientmanager.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/projectmanager.h>
#include <texteditor/host/suggestiontext.h>
#include <texteditor/textdocument.h>
#include <texteditor/texteditor.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using Tesselo::Internal::TesseloPlugin;
using TextEditor::TextEditorWidget;

namespace {

// Must stay equal to the shortcut under which the plug-in registers its completion request.
const QKeySequence requestKey(Qt::CTRL | Qt::ALT | Qt::Key_Q);

// One streamed Ollama line per piece; the last one ends the reply.
ScriptedReply ollamaReply(const QStringList &pieces)
{
    // For the pieces "a" and "b" this gives two JSON lines, the first with done false and the
    // second with done true. An empty list gives no line at all, and so no end mark.
    QList<QByteArray> lines;
    for (int i = 0; i < pieces.size(); ++i) {
        const QJsonObject line{{"response", pieces.at(i)}, {"done", i == pieces.size() - 1}};
        lines << QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    return ScriptedReply::stream(lines);
}

QString documentText(TextEditorWidget *editor)
{
    return editor->document()->toPlainText();
}

} // namespace

// Each test runs against a fresh window, plug-in and client, while the model server and the folder
// for files are shared by the whole class. A test sets the server's reply, opens an editor, then
// asks by typing, by shortcut or by calling the client directly. It checks both ends: the requests
// that the server received and the suggestion that the editor shows. Where nothing should appear,
// it first waits for a sign that the reply was handled, since an early check would pass for the
// wrong reason.
class tst_CompletionEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_server.isListening());
        TestSupport::completeWith(m_server);
    }

    void init()
    {
        // Tests change some of these values, so they are all set again before each test.
        auto &settings = Tesselo::Settings::codeCompletionSettings();
        settings.ccAutoCompletion.setValue(true);
        settings.ccMultilineCompletion.setValue(true);
        settings.ccStream.setValue(true);
        settings.startSuggestionTimer.setValue(350);
        // With a threshold of 1, the first letter does not arm the delay timer but the second
        // does. The rows that type a single letter and expect no timer depend on this.
        settings.autoCompletionCharThreshold.setValue(1);
        settings.autoCompletionTypingInterval.setValue(1200);

        // The server outlives the single test, and the tests count requests from zero.
        m_server.reset();
        // The default reply, a single piece that also ends the stream. Tests that need another one
        // replace the route before they ask.
        m_server.setRoute("/api/generate", ollamaReply({"Value = 42;"}));
        m_window = std::make_unique<Core::Internal::MainWindow>();
        m_window->show();
        // Shortcuts are delivered only to an active window, so key presses sent earlier could be
        // lost.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_plugin = std::make_unique<TesseloPlugin>();
        m_plugin->initialize({}, nullptr);
        QVERIFY(m_plugin->delayedInitialize());
        // Both an empty client list and a client of another type give null here, which the next
        // check catches.
        m_client = qobject_cast<Tesselo::TesseloClient *>(
            LanguageClient::LanguageClientManager::clients().value(0));
        QVERIFY(m_client);
        // The client starts asynchronously, and the tests may ask only once it is ready.
        QTRY_VERIFY(m_client->reachable());
    }

    void cleanup()
    {
        // Editors close while the plug-in and the window still exist, then the plug-in goes before
        // the window.
        Core::EditorManager::closeAllDocuments(false);
        m_plugin.reset();
        m_window.reset();
        // Objects released with deleteLater are destroyed now, so that none of them lives on into
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void twoLettersGiveOneRequestAfterTheDelayAndAVisibleSuggestion()
    {
        TextEditorWidget *editor = open("typed.cpp", "int main()\n{\n    int \n}\n", 2, 8);
        QTest::keyClicks(editor, "ab");

        // Armed, not sent: the request waits for the cursor to rest.
        QTimer *timer = delayTimer();
        QVERIFY(timer && timer->isActive());
        // The value that init() gave to startSuggestionTimer.
        QCOMPARE(timer->interval(), 350);
        QCOMPARE(m_server.requestCount(), 0);

        QVERIFY(m_server.waitForRequests(1));
        const QString prompt = m_server.lastRequest().json().value("prompt").toString();
        // The prompt holds the text as it was when the timer ran out, including both typed
        // letters.
        QVERIFY2(prompt.contains("int main()\n{\n    int ab"), qPrintable(prompt));
        QTRY_VERIFY(editor->suggestionVisible());
        QCOMPARE(TextEditor::Host::remainingText(*editor->currentSuggestion()),
                 QString("Value = 42;"));
        // The suggestion is only displayed: until it is accepted, the document contains just what
        // was typed.
        QCOMPARE(documentText(editor), QString("int main()\n{\n    int ab\n}\n"));
        QCOMPARE(m_server.requestCount(), 1);
    }

    void typingThatAsksForNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a letter, then a full stop") << "full stop";
        QTest::newRow("two letters, then a backspace") << "backspace";
        QTest::newRow("two letters, then a cursor move") << "move";
        QTest::newRow("two letters with two cursors") << "cursors";
        QTest::newRow("two letters with automatic completion off") << "off";
        QTest::newRow("two letters in a project with completion off") << "project";
        QTest::newRow("a letter, completion switched off for the project, a letter")
            << "switched off";
    }

    void typingThatAsksForNothing()
    {
        QFETCH(QString, what);
        auto &settings = Tesselo::Settings::codeCompletionSettings();
        QTemporaryDir projectFolder;
        ProjectExplorer::Project *project = nullptr;
        // Captures the pointer by reference because the project is opened later. The guard also
        // runs when a failed check returns early, and it closes the project before the temporary
        // folder is removed.
        const auto closeProject = qScopeGuard([&project] {
            if (project)
                ProjectExplorer::Host::closeProject(project);
        });
        TextEditorWidget *editor = nullptr;
        auto switchOff = [&project] {
            switchCompletionOff(project);
        };
        if (what == "project" || what == "switched off") {
            project = ProjectExplorer::Host::openProject(
                Utils::FilePath::fromString(projectFolder.path()));
            QVERIFY(project);
            // Here completion is off before the editor opens. The "switched off" row turns it off
            // between two letters instead.
            if (what == "project")
                switchOff();
            // The file has to lie in the project's folder for the project's setting to apply to
            // it.
            editor = open(projectFolder.filePath("off.cpp"), "int \n", 0, 4);
        } else {
            editor = open("quiet.cpp", "int \n", 0, 4);
        }
        if (what == "off")
            settings.ccAutoCompletion.setValue(false);
        if (what == "cursors") {
            Utils::MultiTextCursor cursors = editor->multiTextCursor();
            QTextCursor second(editor->document());
            // The first cursor is at position 4 and the end of the document at position 5, so the
            // two stay distinct.
            second.movePosition(QTextCursor::End);
            cursors.addCursor(second);
            editor->setMultiTextCursor(cursors);
            QVERIFY(editor->multiTextCursor().hasMultipleCursors());
        }

        if (what == "full stop") {
            QTest::keyClicks(editor, "a.");
        } else if (what == "switched off") {
            QTest::keyClicks(editor, "a");
            switchOff();
            QTest::keyClicks(editor, "b");
        } else {
            // For "backspace" and "move" the second letter arms the timer, and the key that
            // follows must disarm it or make its expiry harmless.
            QTest::keyClicks(editor, "ab");
            if (what == "backspace")
                QTest::keyClick(editor, Qt::Key_Backspace);
            if (what == "move")
                QTest::keyClick(editor, Qt::Key_Left);
        }
        // Proves that the keys reached the editor. Without it, lost key presses would look like
        // typing that asks for nothing.
        QVERIFY(editor->toPlainText().contains(what == "full stop" ? "a." : "a"));
        // Whatever was armed runs out without a request.
        if (QTimer *timer = delayTimer())
            QTRY_VERIFY(!timer->isActive());
        // In these rows no timer may even have been made. "backspace" and "move" are left out
        // because their second letter did make one, and it remains as a child of the client after
        // it stops.
        if (what == "cursors" || what == "off" || what == "project" || what == "full stop"
            || what == "switched off")
            QVERIFY(!delayTimer());

        // A request asked for afterwards in a file where completion is on is the only one.
        settings.ccAutoCompletion.setValue(true);
        // This file lies outside the project's folder, so switching completion off for the project
        // does not affect it.
        TextEditorWidget *other = open("asked.cpp", "int asked = \n", 0, 12);
        m_client->requestCompletions(other);
        QVERIFY(m_server.waitForRequests(1));
        QTRY_VERIFY(other->suggestionVisible());
        // The count covers the whole test, so a late request from the typing above would make it
        // 2.
        QCOMPARE(m_server.requestCount(), 1);
        QVERIFY(m_server.lastRequest().json().value("prompt").toString().contains("int asked"));
    }

    void aCursorMoveCancelsTheRunningRequestAndItsConnection()
    {
        LogCapture log;
        // The reply never comes, so the request is still running when the cursor moves.
        m_server.setRoute("/api/generate", ScriptedReply::never());
        // Created before the request, so that the closing of its connection cannot be missed.
        QSignalSpy closed(&m_server, &TestModelServer::connectionClosed);
        TextEditorWidget *editor = open("moved.cpp", "int \n", 0, 4);
        QTest::keyClicks(editor, "ab");
        QVERIFY(m_server.waitForRequests(1));
        QCOMPARE(m_server.openConnectionCount(), 1);

        QTest::keyClick(editor, Qt::Key_Left);
        QVERIFY(closed.wait());
        // The braces hold the request's id, which differs from run to run, so the pattern accepts
        // hexadecimal digits and hyphens.
        QVERIFY2(log.all().contains(QRegularExpression("Request \\{[-0-9a-f]+\\} cancelled "
                                                       "successfully")),
                 qPrintable(log.all()));
        QVERIFY(!editor->suggestionVisible());
    }

    void theShortcutAsksAtOnce_data()
    {
        QTest::addColumn<bool>("autoCompletion");
        QTest::newRow("automatic completion on") << true;
        QTest::newRow("automatic completion off") << false;
    }

    void theShortcutAsksAtOnce()
    {
        QFETCH(bool, autoCompletion);
        Tesselo::Settings::codeCompletionSettings().ccAutoCompletion.setValue(autoCompletion);
        TextEditorWidget *editor = open("manual.cpp", "int value = \n", 0, 12);
        QTest::keySequence(m_window.get(), requestKey);
        // The shortcut skips the delay, so no timer is made, whichever way automatic completion is
        // set.
        QVERIFY(!delayTimer());
        QVERIFY(m_server.waitForRequests(1));
        QTRY_VERIFY(editor->suggestionVisible());
        QCOMPARE(TextEditor::Host::remainingText(*editor->currentSuggestion()),
                 QString("Value = 42;"));
    }

    void theShortcutAsksForNothingWhileTextIsSelectedOrASuggestionShows()
    {
        TextEditorWidget *editor = open("selected.cpp", "int value = \n", 0, 12);
        QTextCursor selection = editor->textCursor();
        // Selects backwards from column 12 to column 0, which leaves the cursor at the start of
        // the line.
        selection.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        QTest::keySequence(m_window.get(), requestKey);

        // Clearing keeps the cursor at column 0, so it has to be moved back to the end before
        // asking again.
        selection.clearSelection();
        selection.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(selection);
        QTest::keySequence(m_window.get(), requestKey);
        QVERIFY(m_server.waitForRequests(1));
        QTRY_VERIFY(editor->suggestionVisible());
        // One is shown: asking again sends nothing.
        QTest::keySequence(m_window.get(), requestKey);
        m_client->requestCompletions(editor);
        // Gives queued work a turn, so that an unwanted request has a chance to go out before the
        // count.
        QCoreApplication::processEvents();
        // Of the four attempts, only the shortcut pressed with no selection and no suggestion may
        // reach the server.
        QCOMPARE(m_server.requestCount(), 1);
    }

    void aReplyForACursorThatMovedShowsNothing()
    {
        LogCapture log;
        // step() holds the reply back until sendPieces, which leaves time to move the cursor while
        // the request is open.
        m_server.setRoute("/api/generate", ollamaReply({"Value = 42;"}).step());
        TextEditorWidget *editor = open("late.cpp", "int value = \n", 0, 12);
        QTest::keySequence(m_window.get(), requestKey);
        QVERIFY(m_server.waitForRequests(1));
        // This editor never had a delay timer, so the move does not cancel the request.
        QTest::keyClick(editor, Qt::Key_Home);
        QVERIFY(m_server.sendPieces(1));
        // The log line shows that the whole reply arrived. Checking for a suggestion before that
        // would prove nothing.
        QTRY_VERIFY(log.containsStartingWith("Full response"));
        QVERIFY(!editor->suggestionVisible());
    }

    void aReplyForAnEditorThatWentIsDropped()
    {
        LogCapture log;
        m_server.setRoute("/api/generate", ollamaReply({"Value = 42;"}).step());
        // A guarded pointer, which turns null when the editor is destroyed.
        QPointer<TextEditorWidget> editor = open("gone.cpp", "int value = \n", 0, 12);
        QTest::keySequence(m_window.get(), requestKey);
        QVERIFY(m_server.waitForRequests(1));
        Core::EditorManager::closeAllDocuments(false);
        QTRY_VERIFY(!editor);

        // Has to be set before the reply is released. QTest also fails the test if the message
        // never comes, so this checks that the reply really met the missing editor.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("SOFT ASSERT: .*editor"));
        QVERIFY(m_server.sendPieces(1));
        QTRY_VERIFY(log.containsStartingWith("Full response"));
        // The client goes on: the next editor gets its suggestion.
        TextEditorWidget *next = open("next.cpp", "int next = \n", 0, 11);
        m_client->requestCompletions(next);
        QVERIFY(m_server.sendPieces(1));
        QTRY_VERIFY(next->suggestionVisible());
    }

    // The client's server reads the document when the request reaches it, on the GUI thread,
    // and keeps only what it read: a document that goes, before or after, is never touched
    // again (the sanitizer run holds this), and a client that goes ends its model request.
    void aDocumentOrAClientThatGoesMidRequestIsNeverTouchedAgain_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("the document closes while the model answers") << "close";
        QTest::newRow("the document closes before the server reads the request") << "close first";
        QTest::newRow("the client shuts down while the model answers") << "shut down";
        QTest::newRow("the document closes, then the client shuts down") << "close, shut down";
    }

    void aDocumentOrAClientThatGoesMidRequestIsNeverTouchedAgain()
    {
        QFETCH(QString, what);
        LogCapture log;
        m_server.setRoute("/api/generate", ollamaReply({"Value = 42;"}).step());
        QPointer<TextEditorWidget> editor = open("going.cpp", "int value = \n", 0, 12);
        QPointer<TextEditor::TextDocument> document = editor->textDocument();
        // Waits until both the editor and its document are destroyed, not merely asked to close.
        auto closeDocument = [&] {
            Core::EditorManager::closeAllDocuments(false);
            QTRY_VERIFY(!editor);
            QTRY_VERIFY(!document);
        };
        m_client->requestCompletions(editor);
        // The missing log line confirms that the server has not read the document yet. Without
        // that, this row would test the same case as "close".
        if (what == "close first") {
            // The request is still on its way to the server's thread and back.
            QVERIFY(!log.containsStartingWith("Sending request to llm"));
            closeDocument();
        }
        // A request arrives even in the "close first" row, but the check below expects its prompt
        // to be empty.
        QVERIFY(m_server.waitForRequests(1));
        QVERIFY(Tesselo::CompletionStatus::instance().isRunning());
        if (what == "close first") {
            QVERIFY(log.all().contains("Error: Document is not available for"));
            QCOMPARE(m_server.lastRequest().json().value("prompt").toString(), QString());
        }
        // Applies to "close" and "close, shut down". In "close first" the document is already
        // gone.
        if (what.startsWith("close") && what != "close first")
            closeDocument();

        if (what.contains("shut down")) {
            // Turns null when the client is destroyed, which happens some time after the shutdown
            // is asked for.
            QPointer<Tesselo::TesseloClient> client = m_client;
            LanguageClient::LanguageClientManager::shutdownClient(client);
            QTRY_VERIFY(!client);
            // The model request went with its server: the connection closes unanswered.
            QTRY_COMPARE(m_server.openConnectionCount(), 0);
            QVERIFY(!log.containsStartingWith("Full response"));
            QVERIFY(!Tesselo::CompletionStatus::instance().isRunning());
            // With the client gone, nothing is left to receive the reply, so the remaining steps
            // apply only to the two rows that keep it.
            return;
        }
        // The request outlives the closed document. Its answer is still delivered and must then be
        // dropped because its editor is missing.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("SOFT ASSERT: .*editor"));
        QVERIFY(m_server.sendPieces(1));
        QTRY_VERIFY(log.containsStartingWith("Full response"));
        QVERIFY(!Tesselo::CompletionStatus::instance().isRunning());
        // The client goes on; answers reach it in order, so by the time the next editor shows
        // its suggestion, the answer for the closed one has been dropped.
        TextEditorWidget *next = open("after.cpp", "int after = \n", 0, 12);
        m_client->requestCompletions(next);
        // The first request was for the closed document, so the one for the new editor brings the
        // count to 2.
        QVERIFY(m_server.waitForRequests(2));
        QVERIFY(m_server.sendPieces(1));
        QTRY_VERIFY(next->suggestionVisible());
    }

    void whatIsShown_data()
    {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("shown");

        // The line break ends the first piece, so the pieces also test that a streamed reply is
        // joined again before it is cut into lines.
        const QStringList twoLines{"first();\n", "second();"};
        QTest::newRow("multi-line mode: every line") << true << twoLines << "first();\nsecond();";
        QTest::newRow("single-line mode: the first line") << false << twoLines << "first();";
        QTest::newRow("blanks at the end of a line go, those at its start stay")
            << true << QStringList{"  first();   "} << "  first();";
    }

    void whatIsShown()
    {
        QFETCH(bool, multiLine);
        QFETCH(QStringList, pieces);
        QFETCH(QString, shown);
        Tesselo::Settings::codeCompletionSettings().ccMultilineCompletion.setValue(multiLine);
        m_server.setRoute("/api/generate", ollamaReply(pieces));
        TextEditorWidget *editor = open("shown.cpp", "void f()\n{\n    \n}\n", 2, 4);
        m_client->requestCompletions(editor);
        QTRY_VERIFY(editor->suggestionVisible());
        QCOMPARE(TextEditor::Host::remainingText(*editor->currentSuggestion()), shown);
    }

    void aBlankAnswerShowsNothing()
    {
        LogCapture log;
        m_server.setRoute("/api/generate", ollamaReply({"  \n "}));
        TextEditorWidget *editor = open("blank.cpp", "int value = \n", 0, 12);
        m_client->requestCompletions(editor);
        // Waits for the full reply, so that the missing suggestion is due to its blank text and
        // not to an early check.
        QTRY_VERIFY(log.containsStartingWith("Full response"));
        QVERIFY(!editor->suggestionVisible());
    }

    void acceptingInTheMiddleOfALineKeepsWhatFollowsTheCursor_data()
    {
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("firstLines");
        QTest::addColumn<QString>("left");

        // Tab, Ctrl+Right and Alt+Right.
        const int tab = Qt::Key_Tab;
        const int right = Qt::Key_Right;
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        // The line break belongs to the first line. Accepting that line therefore inserts it too,
        // and moves ") {" down to a line of its own.
        const QString twoLines = " > 0\n    && y";
        QTest::newRow("whole") << " > 0" << tab << none << "if (x > 0) {" << QString();
        // Accepting a word inserts ".size" and stops before the bracket, so "() > 0" is still
        // offered.
        QTest::newRow("word: up to a bracket") << ".size() > 0" << right << ctrl << "if (x.size) {"
                                               << "() > 0";
        QTest::newRow("line of one line: all of it")
            << " > 0" << right << alt << "if (x > 0) {" << QString();
        QTest::newRow("whole, two lines")
            << twoLines << tab << none << "if (x > 0\n    && y) {" << QString();
        QTest::newRow("line of two lines: the first, the rest stays shown")
            << twoLines << right << alt << "if (x > 0\n) {"
            << "    && y";
    }

    void acceptingInTheMiddleOfALineKeepsWhatFollowsTheCursor()
    {
        QFETCH(QString, proposal);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, firstLines);
        QFETCH(QString, left);
        m_server.setRoute("/api/generate", ollamaReply({proposal}));
        // The lines below the edited one, which must come through unchanged whichever key is
        // pressed.
        const QString rest = "\n    run();\n}\n";
        // Column 5 lies between "x" and ")", so an accepted " > 0" gives "if (x > 0) {".
        TextEditorWidget *editor = open("middle.cpp", "if (x) {" + rest, 0, 5);
        QTest::keySequence(m_window.get(), requestKey);
        QTRY_VERIFY(editor->suggestionVisible());

        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(documentText(editor), firstLines + rest);
        // An empty "left" means that the proposal was used up, so the suggestion must disappear.
        QCOMPARE(editor->suggestionVisible(), !left.isEmpty());
        if (!left.isEmpty())
            QCOMPARE(TextEditor::Host::remainingText(*editor->currentSuggestion()), left);
    }

private:
    // Opens a new file with the given text and puts the cursor at (line, column), both from 0.
    TextEditorWidget *open(const QString &name, const QString &contents, int line, int column)
    {
        // Tests with a project pass an absolute path inside its folder. Plain names go to the
        // shared temporary folder.
        return openEditorAt(
            QDir::isAbsolutePath(name) ? name : m_files.filePath(name), contents, line, column);
    }

    // The client's delay timer of the current editor, if it made one.
    QTimer *delayTimer() const
    {
        // The client may own other timers, so the delay timer is recognised by its
        // "cursorPosition" property. The result is null until typing has made one, which several
        // tests use as proof that nothing was armed.
        for (QTimer *timer : m_client->findChildren<QTimer *>()) {
            if (timer->property("cursorPosition").isValid())
                return timer;
        }
        return nullptr;
    }

    QTemporaryDir m_files;
    TestModelServer m_server;
    std::unique_ptr<Core::Internal::MainWindow> m_window;
    std::unique_ptr<TesseloPlugin> m_plugin;
    // Does not own the client, which the client manager can destroy during a test. The pointer
    // then turns null instead of dangling.
    QPointer<Tesselo::TesseloClient> m_client;
};

QTEST_MAIN(tst_CompletionEndToEnd)

#include "tst_completionendtoend.moc"
