// The road from reply to suggestion, and the suggestion cache.
//
// First every recorded case: the suggestion it becomes against the one expected, and the time
// the steps take for it (median of 2,000 runs). Then an editing session scripted as a user
// makes one, with the real completion client in the real event loop and the test model server
// as the model: at every rest, whether a suggestion was shown and whether the model was asked
// for it; the cache's hit rate is the share of suggestions shown without a request.

#include "editorfixture.h"

#include "completion/suggestionsteps.h"
#include "completion/tesseloclient.h"
#include "providers/providers.h"
#include "settings/codecompletionsettings.h"
#include "settings/generalsettings.h"
#include "support/completionsetup.h"
#include "support/recordedsuggestions.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/icore.h>
#include <texteditor/texteditor.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Takes its values by copy, so sorting leaves the caller's order alone. An even count yields the
// upper of the two middle values: for 2,000 runs that is index 1000 after sorting. An empty vector
// makes at() throw.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Writes line breaks as a visible \n so that a suggestion of several lines keeps to one row of the
// table.
QString shown(const QString &text)
{
    QString result = text;
    result.replace(u'\n', QStringLiteral("\\n"));
    return result.isEmpty() ? QStringLiteral("(dropped)") : result;
}

// Returns the number of cases that came out wrong, which main turns into the exit status.
int recordedCases()
{
    std::printf("%-70s %-22s %6s %10s\n", "case", "suggestion", "as due", "us/run");
    int wrong = 0;
    for (const TestSupport::RecordedSuggestion &recorded : TestSupport::recordedSuggestions) {
        // Built once per case and outside the timed loop, so converting the recorded bytes to
        // strings isn't charged to the steps.
        const Tesselo::SuggestionContext context{QString::fromUtf8(recorded.after),
                                                 {QString::fromUtf8(TestSupport::recordedStopWord)},
                                                 recorded.singleLine,
                                                 recorded.instruct};
        const QString reply = QString::fromUtf8(recorded.reply);
        std::vector<double> times;
        Tesselo::SuggestionSteps::Outcome outcome;
        QElapsedTimer clock;
        for (int run = 0; run < 2000; ++run) {
            // start() sets the clock back to zero, so each run is timed by itself. Dividing
            // nanoseconds by 1000.0 keeps the fraction: 1,250 ns is recorded as 1.25 us.
            clock.start();
            outcome = Tesselo::SuggestionSteps::run(reply, context);
            times.push_back(clock.nsecsElapsed() / 1000.0);
        }
        // Judges the outcome of the last run. Both the text and the step that dropped it must
        // match, so a reply dropped by another step than the recorded one counts as wrong even
        // though nothing is shown either way.
        const bool asDue = outcome.text == QString::fromUtf8(recorded.shown)
                           && outcome.droppedBy == QString::fromUtf8(recorded.droppedBy);
        wrong += !asDue;
        std::printf("%-70s %-22s %6s %10.2f\n",
                    recorded.name,
                    qPrintable(outcome.dropped() ? QStringLiteral("dropped: ") + outcome.dropReason
                                                 : shown(outcome.text)),
                    asDue ? "yes" : "NO",
                    median(times));
    }
    return wrong;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to happen before the QApplication is constructed, because that is when Qt picks its
    // platform plug-in. A platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int wrong = recordedCases();

    QTemporaryDir home;
    Core::Host::setSettingsPath(home.path());
    Tesselo::Providers::registerProviders();
    Tesselo::Templates::registerTemplates();
    TestSupport::TestModelServer server;
    // Every request gets this same single-line reply, already marked as done. The session
    // therefore tells whether the model was asked, not how good its answer is.
    const QJsonObject line{{"response", "compute(value);"}, {"done", true}};
    server.setRoute("/api/generate",
                    TestSupport::ScriptedReply::stream(
                        {QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n'}));
    TestSupport::completeWith(server);
    Tesselo::Settings::generalSettings().enableLogging.setValue(false);
    // Lies between the 60 rested after a key and the 600 rested after a step, so the delay is
    // meant to run out in the step's rest and not between two keys.
    Tesselo::Settings::codeCompletionSettings().startSuggestionTimer.setValue(350);

    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("    int value%1 = 0;\n").arg(i);
    TextEditor::TextEditorWidget *editor
        = TestSupport::openEditorAt(home.filePath("session.cpp"), text, 10, 19);
    QTabWidget *area = Core::Host::editorArea();
    area->resize(900, 600);
    area->show();
    if (!editor || !QTest::qWaitForWindowExposed(area))
        return 1;
    Tesselo::TesseloClient client;
    // The steps must not start before the client is ready, or the first ones would count as
    // showing nothing. Gives up after ten seconds.
    if (!QTest::qWaitFor([&client] { return client.reachable(); }, 10000))
        return 1;

    // Blocks count from 0, as do the generated names, so goTo(10) puts the cursor behind "int
    // value10 = 0;".
    const auto goTo = [editor](int line) {
        QTextCursor cursor(editor->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(cursor);
    };
    const auto keys = [editor](const QString &typed) {
        // toLatin1() turns a character outside Latin-1 into a null, so the typed strings have to
        // stay within that set.
        for (QChar character : typed) {
            QTest::keyClick(editor, character.toLatin1());
            Bench::rest(60);
        }
    };
    const auto key = [editor](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(editor, key, modifiers);
        Bench::rest(60);
    };
    // The user's steps, each followed by a rest in which a suggestion may come.
    const QList<std::pair<const char *, std::function<void()>>> steps{
        {"type at line 10",
         [&] {
             goTo(10);
             keys(" x");
         }},
        {"Backspace, retype",
         [&] {
             // Deleting the x and typing it again restores the text of the previous rest, which
             // gives the cache a chance to answer.
             key(Qt::Key_Backspace);
             keys("x");
         }},
        {"type on",
         [&] {
             key(Qt::Key_Escape);
             keys("yz");
         }},
        {"Undo",
         [&] {
             key(Qt::Key_Escape);
             key(Qt::Key_Z, Qt::ControlModifier);
         }},
        {"type at line 40",
         [&] {
             goTo(40);
             keys(" ab");
         }},
        {"back to line 10",
         [&] {
             key(Qt::Key_Escape);
             goTo(10);
         }},
        {"Backspace twice, retype",
         [&] {
             key(Qt::Key_Escape);
             key(Qt::Key_Backspace);
             key(Qt::Key_Backspace);
             keys("yz");
         }},
        {"back to line 40",
         [&] {
             key(Qt::Key_Escape);
             goTo(40);
         }},
        {"type at line 80",
         [&] {
             key(Qt::Key_Escape);
             goTo(80);
             keys(" cd");
         }},
        {"Backspace, retype",
         [&] {
             key(Qt::Key_Backspace);
             keys("d");
         }},
        {"back to line 10",
         [&] {
             key(Qt::Key_Escape);
             goTo(10);
         }},
        {"back to line 80",
         [&] {
             key(Qt::Key_Escape);
             goTo(80);
         }},
    };
    std::printf("\n%-26s %8s %10s\n", "step", "shown", "requested");
    int shownCount = 0;
    int fromCache = 0;
    for (const auto &[name, act] : steps) {
        // Read before the step acts, so a request sent while its keys are still being typed counts
        // for the step too.
        const int before = server.requestCount();
        act();
        Bench::rest(600);
        const bool visible = editor->suggestionVisible();
        const bool requested = server.requestCount() > before;
        shownCount += visible;
        // A suggestion counts as cached only if the whole step sent no request. One earlier
        // request in the step is enough to rule it out, whatever the shown suggestion came from.
        fromCache += visible && !requested;
        std::printf("%-26s %8s %10s\n", name, visible ? "yes" : "no", requested ? "yes" : "no");
    }
    // With 8 shown and 6 of them cached the rate is 75 %; with none shown it is printed as 0
    // instead of dividing by zero. The request total is the server's own count, so a step with
    // several requests adds more than one.
    std::printf("suggestions shown %d, from the cache %d: hit rate %.0f %%; model requests %d\n",
                shownCount,
                fromCache,
                shownCount ? 100.0 * fromCache / shownCount : 0.0,
                server.requestCount());
    Core::EditorManager::closeAllDocuments(false);
    // Only the recorded cases decide the status here; a low hit rate doesn't fail the run.
    return wrong == 0 ? 0 : 1;
}
