// Typing at a human pace in the real event loop: the plug-in's whole cost per pause (its client,
// the in-process server, the request to the model and its reply, the timers) against the
// editor's own handling of a key.
//
// A real editor shows a document of --lines lines (1000 by default). Words of four letters are
// typed at the end of a line in its middle, 70 ms apart, each word followed by a rest of 450 ms,
// long enough for the delay timer (350 ms) to fire and the suggestion to come and be shown; the
// event loop runs in every gap, so every key ends in a pause. The model is tesselo-fake-ollama,
// in a process of its own. The plug-in's cost is timed where it runs:
//   - inside a key press, between slots connected to the document's change signal and to the
//     editor's cursor signal before and after the client's own (the client's change handler,
//     the host client's edit tracking, the changes manager, arming the timers);
//   - every event delivered to the client or anything it owns, timed by the application's
//     notify (the delay timer and the request it sends through the in-process server, the
//     edit notifications' timer, the network reply and the answer shown).
// The editor's handling of a key is the time its key press and release take, the plug-in's
// part taken out. Painting happens after both and is counted in neither. Another column gives
// the process's CPU time per key of a session typed without the plug-in, painting included.
// With --timer-requests N, N rests are timed instead: how far from its 350 ms each delay timer
// fired, from the key that armed it. --no-requests sets the delay beyond every rest.

#include "editorfixture.h"

#include "completion/tesseloclient.h"
#include "providers/providers.h"
#include "settings/codecompletionsettings.h"
#include "settings/generalsettings.h"
#include "templates/templates.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/icore.h>
#include <texteditor/textdocument.h>
#include <texteditor/texteditor.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int keyGapMs = 70;
constexpr int restMs = 450;
// The delay setting; --no-requests sets it beyond every rest, so that only typing is counted.
int delayMs = 350;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Times every event delivered to the plug-in's client or anything it owns, outermost only.
class MeasuringApplication : public QApplication
{
public:
    using QApplication::QApplication;

    QObject *client = nullptr;
    qint64 pluginNanoseconds = 0;
    const bool breakdown = qEnvironmentVariableIsSet("TESSELO_BENCH_BREAKDOWN");

    bool notify(QObject *receiver, QEvent *event) override
    {
        thread_local int depth = 0;
        if (depth > 0 || !client || !(ownedByClient(receiver) || onInterfaceThread()))
            return QApplication::notify(receiver, event);
        ++depth;
        const char *kind = breakdown ? receiver->metaObject()->className() : nullptr;
        const int type = event->type();
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        pluginNanoseconds += timer.nsecsElapsed();
        if (kind)
            std::fprintf(stderr, "event %s %d %lld\n", kind, type, timer.nsecsElapsed() / 1000);
        --depth;
        return result;
    }

private:
    // The host runs the client's interface on a thread of its own; all that runs there is the
    // plug-in's.
    static bool onInterfaceThread()
    {
        return QThread::currentThread()->objectName() == QLatin1String("LanguageClient interface");
    }

    bool ownedByClient(QObject *object) const
    {
        for (; object; object = object->parent()) {
            if (object == client)
                return true;
        }
        return false;
    }
};

struct Session
{
    int keys = 0;
    double cpuSeconds = 0;
    // Medians over the keys, microseconds: the editor's handling of a key press and release
    // (the plug-in's slots taken out).
    double editorKeyMicroseconds = 0;
    // The plug-in's whole time in the session, microseconds.
    double pluginMicroseconds = 0;
    // The same split by pause: after a key typed while typing on (the gap before the next
    // key), and after the last key of a word (the rest in which the delay timer fires, the
    // model is asked and its suggestion shown). Each pause's share includes the plug-in's slots
    // inside the key press that began it.
    int typingPauses = 0;
    double typingPauseMicroseconds = 0;
    int rests = 0;
    double restMicroseconds = 0;
};

// The time spent in the plug-in's slots inside key presses, in nanoseconds, kept by slots
// connected around the client's own.
QElapsedTimer sliceClock;
qint64 sliceStart = 0;
qint64 inKeySlots = 0;

// Types `words` words and rests after each; the event loop runs in every gap.
Session type(TextEditor::TextEditorWidget *widget, int words, MeasuringApplication &app)
{
    Session session;
    QElapsedTimer clock;
    clock.start();
    std::vector<double> editorKeys;
    qint64 pauseStart = 0;
    const auto pluginTime = [&app] {
        return inKeySlots + app.pluginNanoseconds;
    };
    const auto click = [&](Qt::Key key) {
        pauseStart = pluginTime();
        const qint64 slotsBefore = inKeySlots;
        const qint64 before = clock.nsecsElapsed();
        QTest::keyClick(widget, key);
        const qint64 slotTime = inKeySlots - slotsBefore;
        editorKeys.push_back((clock.nsecsElapsed() - before - slotTime) / 1000.0);
        ++session.keys;
    };
    const auto pause = [&](bool rest) {
        Bench::rest(rest ? restMs : keyGapMs);
        const double spent = (pluginTime() - pauseStart) / 1000.0;
        if (rest) {
            ++session.rests;
            session.restMicroseconds += spent;
        } else {
            ++session.typingPauses;
            session.typingPauseMicroseconds += spent;
        }
    };
    const qint64 slotsAtStart = inKeySlots;
    const qint64 eventsAtStart = app.pluginNanoseconds;
    const double start = processCpuSeconds();
    for (int word = 0; word < words; ++word) {
        for (int letter = 0; letter < 4; ++letter) {
            click(Qt::Key(Qt::Key_A + (word * 4 + letter) % 26));
            pause(letter == 3);
        }
        click(Qt::Key_Space);
        pause(false);
    }
    session.cpuSeconds = processCpuSeconds() - start;
    session.editorKeyMicroseconds = median(editorKeys);
    session.pluginMicroseconds
        = ((inKeySlots - slotsAtStart) + (app.pluginNanoseconds - eventsAtStart)) / 1000.0;
    if (qEnvironmentVariableIsSet("TESSELO_BENCH_BREAKDOWN"))
        std::fprintf(stderr,
                     "session: %d keys, in key slots %lld us, events %lld us\n",
                     session.keys,
                     (inKeySlots - slotsAtStart) / 1000,
                     (app.pluginNanoseconds - eventsAtStart) / 1000);
    return session;
}

class TimerProbe : public QObject
{
public:
    explicit TimerProbe(std::function<void()> fired)
        : m_fired(std::move(fired))
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            m_fired();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fired;
};

QTimer *delayTimerOf(QObject *client)
{
    for (QTimer *timer : client->findChildren<QTimer *>()) {
        if (timer->property("cursorPosition").isValid())
            return timer;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MeasuringApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto option = [&arguments](const QString &name, int fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
    };
    const int lineCount = option(QStringLiteral("--lines"), 1000);
    const int runs = option(QStringLiteral("--runs"), 5);
    const int words = option(QStringLiteral("--words"), 8);
    const int timerRequests = option(QStringLiteral("--timer-requests"), 0);
    if (arguments.contains(QStringLiteral("--no-requests")))
        delayMs = 10000;

    const int port = freePort();
    QProcess model;
    model.start(QDir(QCoreApplication::applicationDirPath()).filePath("tesselo-fake-ollama"),
                {"--port", QString::number(port), "--delay", "0", "--quiet"});
    if (!model.waitForStarted())
        return 1;
    Bench::rest(300);

    QTemporaryDir home;
    Core::Host::setSettingsPath(home.path());
    Tesselo::Providers::registerProviders();
    Tesselo::Templates::registerTemplates();
    auto &general = Tesselo::Settings::generalSettings();
    general.enableTesselo.setValue(true);
    general.enableLogging.setValue(false);
    general.ccUrl.setValue(QStringLiteral("http://127.0.0.1:%1").arg(port));
    auto &settings = Tesselo::Settings::codeCompletionSettings();
    settings.ccAutoCompletion.setValue(true);
    settings.startSuggestionTimer.setValue(delayMs);

    TextEditor::TextEditorWidget *widget = Bench::openCodeEditor(home.path(), lineCount);
    if (!widget)
        return 1;
    const auto placeCursor = [widget, lineCount] {
        QTextCursor cursor(widget->document()->findBlockByNumber(lineCount / 2));
        cursor.movePosition(QTextCursor::EndOfBlock);
        widget->setTextCursor(cursor);
    };

    if (timerRequests > 0) {
        auto client = std::make_unique<Tesselo::TesseloClient>();
        app.client = client.get();
        if (!QTest::qWaitFor([&client] { return client->reachable(); }, 10000))
            return 1;
        placeCursor();
        QElapsedTimer clock;
        clock.start();
        qint64 armedAt = 0;
        std::vector<double> errors;
        // Read as the timer's event arrives, before the request it starts is made.
        TimerProbe probe(
            [&] { errors.push_back((clock.nsecsElapsed() - armedAt) / 1e6 - delayMs); });
        bool watching = false;
        for (int request = 0; request < timerRequests; ++request) {
            QTest::keyClick(widget, Qt::Key_A);
            Bench::rest(keyGapMs);
            QTest::keyClick(widget, Qt::Key_B);
            armedAt = clock.nsecsElapsed();
            if (!watching) {
                if (QTimer *timer = delayTimerOf(client.get())) {
                    timer->installEventFilter(&probe);
                    watching = true;
                }
            }
            Bench::rest(restMs);
            QTest::keyClick(widget, Qt::Key_Space);
            Bench::rest(keyGapMs);
        }
        std::vector<double> sizes;
        for (double error : errors)
            sizes.push_back(std::abs(error));
        std::sort(sizes.begin(), sizes.end());
        const auto percentile = [&sizes](double share) {
            return sizes.at(std::min(sizes.size() - 1, size_t(share * double(sizes.size()))));
        };
        std::printf("delay timer (%d ms), %zu requests: error median %.3f ms, 95th percentile "
                    "%.3f ms, 99th %.3f ms, max %.3f ms (signed median %+.3f ms)\n",
                    delayMs,
                    errors.size(),
                    median(sizes),
                    percentile(0.95),
                    percentile(0.99),
                    sizes.back(),
                    median(errors));
        app.client = nullptr;
        client.reset();
        model.kill();
        model.waitForFinished();
        Core::EditorManager::closeAllDocuments(false);
        return 0;
    }

    std::printf("%d lines; %d words of 4 letters and a space per session, keys %d ms apart, "
                "%d ms rest after each word; microseconds:\n",
                lineCount,
                words,
                keyGapMs,
                restMs);

    // Without the plug-in first: the process's CPU time per key, painting included.
    std::vector<double> cpuPerKey;
    type(widget, 2, app);
    for (int run = 0; run < runs; ++run) {
        placeCursor();
        const Session without = type(widget, words, app);
        cpuPerKey.push_back(without.cpuSeconds / without.keys * 1e6);
    }

    TextEditor::TextDocument *document = widget->textDocument();
    sliceClock.start();
    const auto sliceBegins = [] {
        sliceStart = sliceClock.nsecsElapsed();
    };
    const auto sliceEnds = [] {
        inKeySlots += sliceClock.nsecsElapsed() - sliceStart;
    };
    QObject::connect(document, &TextEditor::TextDocument::contentsChangedWithPosition, sliceBegins);
    QObject::connect(widget, &QPlainTextEdit::cursorPositionChanged, sliceBegins);
    Tesselo::TesseloClient client;
    if (!QTest::qWaitFor([&client] { return client.reachable(); }, 10000)
        || !client.documentOpen(document))
        return 1;
    app.client = &client;
    // The first edit makes the client's cursor connection; the closing slots come after it.
    placeCursor();
    type(widget, 2, app);
    QObject::connect(document, &TextEditor::TextDocument::contentsChangedWithPosition, sliceEnds);
    QObject::connect(widget, &QPlainTextEdit::cursorPositionChanged, sliceEnds);

    // Per pause of each kind and over all pauses, each against the editor's handling of a key.
    std::printf("%-6s %11s %13s %7s %13s %7s %13s %7s %20s\n",
                "run",
                "editor/key",
                "typing pause",
                "ratio",
                "rest+request",
                "ratio",
                "any pause",
                "ratio",
                "no plug-in, CPU/key");
    std::vector<double> editorCosts;
    std::vector<double> typingCosts, typingRatios;
    std::vector<double> restCosts, restRatios;
    std::vector<double> pluginCosts, ratios;
    for (int run = 0; run < runs; ++run) {
        placeCursor();
        const Session with = type(widget, words, app);
        editorCosts.push_back(with.editorKeyMicroseconds);
        typingCosts.push_back(with.typingPauseMicroseconds / with.typingPauses);
        typingRatios.push_back(typingCosts.back() / editorCosts.back());
        restCosts.push_back(with.restMicroseconds / with.rests);
        restRatios.push_back(restCosts.back() / editorCosts.back());
        pluginCosts.push_back(with.pluginMicroseconds / with.keys);
        ratios.push_back(pluginCosts.back() / editorCosts.back());
        std::printf("%-6d %11.1f %13.1f %7.3f %13.1f %7.3f %13.1f %7.3f %20.1f\n",
                    run + 1,
                    editorCosts.back(),
                    typingCosts.back(),
                    typingRatios.back(),
                    restCosts.back(),
                    restRatios.back(),
                    pluginCosts.back(),
                    ratios.back(),
                    cpuPerKey.at(run));
    }
    std::printf("%-6s %11.1f %13.1f %7.3f %13.1f %7.3f %13.1f %7.3f %20.1f\n",
                "median",
                median(editorCosts),
                median(typingCosts),
                median(typingRatios),
                median(restCosts),
                median(restRatios),
                median(pluginCosts),
                median(ratios),
                median(cpuPerKey));
    app.client = nullptr;
    model.kill();
    model.waitForFinished();
    Core::EditorManager::closeAllDocuments(false);
    return 0;
}
