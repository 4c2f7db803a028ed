// Times what a chat does on the GUI thread for every chunk of a streamed reply. The reply has
// 10,000 tokens (40,000 characters of prose and fenced code blocks, one block left open at times)
// and arrives one token per chunk, each chunk carrying the whole text so far, as the request
// handler sends it. A flat cost shows as about the same time per chunk at 100 and at 10,000
// tokens.
//
// Two modes:
// - model: the client's trim, the model's in-place update, and the split of the message into
//   text and code parts that the view asks for, without any view.
// - view: the same updates into a shown chat widget (offscreen platform, software scene, as the
//   tests use), each chunk's processor time from the model update until the widget has rendered
//   the frame that shows it, scrolled to the end: bindings, delegates, re-layout and rendering
//   included. The widget renders on the GUI thread, so that time is GUI-thread work.
//
// Run: tesselo-bench-chatstreaming [model|view] [rounds] [tokens]   (model: default 5 rounds, the
//      best is shown; view: 1 round by default, and the reply may be cut at a number of tokens)
//      QT_QPA_PLATFORM=offscreen is set unless the caller set a platform; the view mode renders
//      with the software scene graph unless QSG_RHI_BACKEND names another.

#include "ChatView/chatmodel.h"
#include "ChatView/chatrootview.h"
#include "ChatView/chatwidget.h"
#include "settings/chatassistantsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using Tesselo::Chat::ChatModel;
using Tesselo::Chat::ChatWidget;

namespace {

constexpr int replyTokens = 10000;
constexpr int charsPerToken = 4;

// Prose, a block, prose, a block...: the shape of a typical answer about code.
QString makeReply()
{
    // Markdown as models write it: emphasis, inline code, a list; the view renders it.
    const QString prose = QStringLiteral(
        "The loop **copies every element** before it compares it, so the cost grows with the "
        "size of the `std::vector<Item>`. Take the elements by reference instead:\n\n"
        "- the copies go,\n- and `isValid()` sees the real item.\n\n");
    const QString block = QStringLiteral(
        "```cpp\nfor (const auto &item : items) {\n    if (item.isValid())\n        "
        "process(item);\n}\n```\n");
    QString reply;
    int part = 0;
    while (reply.size() < replyTokens * charsPerToken)
        reply += (part++ % 4 == 3) ? block : prose;
    reply.truncate(replyTokens * charsPerToken);
    return reply;
}

struct Window
{
    int from; // tokens, inclusive
    int to;
};

int runModel(const QString &reply, int rounds)
{
    const QString id = QStringLiteral("{bench}");
    const Window windows[] = {{1, 200}, {4901, 5100}, {9801, 10000}};
    std::vector<double> best(std::size(windows), 1e30);
    double bestTotalMs = 1e30;
    qsizetype partsAtEnd = 0;

    for (int round = 0; round < rounds; ++round) {
        ChatModel model;
        model.addMessage(QStringLiteral("Why is my loop slow?"), ChatModel::User, {});
        std::vector<qint64> chunkNs(replyTokens + 1, 0);
        QElapsedTimer total;
        total.start();
        for (int tokens = 1; tokens <= replyTokens; ++tokens) {
            // The handler's text so far; made outside the timing, as the network does.
            const QString completion = reply.left(tokens * charsPerToken);
            QElapsedTimer timer;
            timer.start();
            const QString text = completion.trimmed();
            model.addMessage(text, ChatModel::Assistant, id);
            const QString shown
                = model.data(model.index(model.rowCount() - 1), ChatModel::Content).toString();
            const QList<Tesselo::Chat::MessagePart> parts = model.processMessageContent(shown);
            chunkNs[tokens] = timer.nsecsElapsed();
            partsAtEnd = parts.size();
        }
        bestTotalMs = std::min(bestTotalMs, total.nsecsElapsed() / 1e6);
        for (size_t w = 0; w < std::size(windows); ++w) {
            qint64 sum = 0;
            for (int tokens = windows[w].from; tokens <= windows[w].to; ++tokens)
                sum += chunkNs[tokens];
            const double meanUs = sum / 1000.0 / (windows[w].to - windows[w].from + 1);
            best[w] = std::min(best[w], meanUs);
        }
    }

    std::printf("reply of %d tokens in one-token chunks, best of %d rounds (%lld parts at the "
                "end)\n",
                replyTokens,
                rounds,
                static_cast<long long>(partsAtEnd));
    std::printf("%-28s %14s\n", "chunks (tokens so far)", "us per chunk");
    for (size_t w = 0; w < std::size(windows); ++w) {
        std::printf("%-28s %14.2f\n",
                    qPrintable(QStringLiteral("%1 to %2").arg(windows[w].from).arg(windows[w].to)),
                    best[w]);
    }
    std::printf("%-28s %14.1f\n", "whole reply, ms", bestTotalMs);
    return 0;
}

double medianUs(std::vector<qint64> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle / 1000.0;
}

// The processor time the program has used so far, in nanoseconds: std::clock, which counts the
// process's time on the processor (not the time it waits) on Linux and macOS. The chat widget
// renders on the GUI thread; the only other work is what Qt hands its thread pool while drawing
// (image conversions), which the GUI thread waits for, so it counts too. (On Windows std::clock
// counts wall time, waits included.)
qint64 processorNs()
{
    return qint64(double(std::clock()) * 1e9 / CLOCKS_PER_SEC);
}

int runView(const QString &reply, int rounds, int tokensToStream)
{
    const QString id = QStringLiteral("{bench}");
    const int marks[] = {100, 1000, 5000, 10000};
    constexpr int window = 100; // the chunks ending at a mark give its median
    std::vector<double> best(std::size(marks), 1e30);
    std::vector<double> bestRender(std::size(marks), 1e30);
    double bestMaxMs = 1e30;
    double bestTotalMs = 1e30;
    int frameless = 0;

    for (int round = 0; round < rounds; ++round) {
        ChatWidget widget;
        widget.resize(800, 600);
        widget.show();
        // Nothing is rendered before the platform window is exposed.
        QElapsedTimer exposing;
        exposing.start();
        while (!(widget.windowHandle() && widget.windowHandle()->isExposed())
               && exposing.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        int frames = 0;
        // The part of each chunk's time the scene graph takes: from the synchronisation of the
        // items into it to the end of its rendering. The rest is the model, the bindings and the
        // layout of the items (and the widget's own painting of the frame).
        qint64 syncStart = 0;
        qint64 renderNs = 0;
        QObject::connect(widget.quickWindow(), &QQuickWindow::beforeSynchronizing, [&] {
            syncStart = processorNs();
        });
        QObject::connect(widget.quickWindow(), &QQuickWindow::afterRendering, [&] {
            ++frames;
            renderNs += processorNs() - syncStart;
        });
        QTimer bound; // ends the wait when no frame comes
        bound.setSingleShot(true);
        int framelessChunks = 0;
        // The updates queued so far, then the frame they asked for: the widget gathers updates
        // for 5 ms before it renders, and the process waits meanwhile, using no processor time.
        // A chunk that changes nothing shown (white space, trimmed away) asks for no frame, so
        // the wait ends after 30 ms. Then what the frame queued, such as the scroll to the end,
        // whose own frame comes with the next chunk.
        const auto settle = [&] {
            QCoreApplication::processEvents();
            bound.start(30);
            for (const int before = frames; frames == before;) {
                if (!bound.isActive()) {
                    ++framelessChunks;
                    break;
                }
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            bound.stop();
            QCoreApplication::processEvents();
        };
        settle();
        ChatModel *model = widget.rootView()->chatModel();
        model->addMessage(QStringLiteral("Why is my loop slow?"), ChatModel::User, {});
        settle();

        std::vector<qint64> chunkNs(tokensToStream + 1, 0);
        std::vector<qint64> chunkRenderNs(tokensToStream + 1, 0);
        qint64 totalNs = 0;
        for (int tokens = 1; tokens <= tokensToStream; ++tokens) {
            const QString completion = reply.left(tokens * charsPerToken);
            renderNs = 0;
            const qint64 start = processorNs();
            // As the client stores a chunk.
            model->addMessage(completion.trimmed(), ChatModel::Assistant, id);
            settle();
            chunkNs[tokens] = processorNs() - start;
            chunkRenderNs[tokens] = renderNs;
            totalNs += chunkNs[tokens];
            if (tokens % 1000 == 0) {
                std::fprintf(stderr,
                             "%d tokens: median %.1f us\n",
                             tokens,
                             medianUs({chunkNs.begin() + tokens - window + 1,
                                       chunkNs.begin() + tokens + 1}));
            }
        }
        bestTotalMs = std::min(bestTotalMs, totalNs / 1e6);
        frameless += framelessChunks;
        bestMaxMs = std::min(bestMaxMs, *std::max_element(chunkNs.begin(), chunkNs.end()) / 1e6);
        for (size_t m = 0; m < std::size(marks); ++m) {
            if (marks[m] > tokensToStream)
                continue;
            best[m] = std::min(best[m],
                               medianUs({chunkNs.begin() + marks[m] - window + 1,
                                         chunkNs.begin() + marks[m] + 1}));
            bestRender[m] = std::min(bestRender[m],
                                     medianUs({chunkRenderNs.begin() + marks[m] - window + 1,
                                               chunkRenderNs.begin() + marks[m] + 1}));
        }
    }

    std::printf("reply of %d tokens in one-token chunks into a shown chat widget (%s), best of %d "
                "rounds; processor time of the GUI thread\n",
                tokensToStream,
                qPrintable(QGuiApplication::platformName()),
                rounds);
    std::printf("median us per chunk: all of it (model, layout, frame), and the scene graph's "
                "part (synchronising and rendering)\n");
    std::printf("%-28s %10s %14s\n", "tokens so far", "all", "scene graph");
    for (size_t m = 0; m < std::size(marks); ++m) {
        if (marks[m] > tokensToStream)
            continue;
        std::printf(
            "%-28s %10.1f %14.1f\n",
            qPrintable(
                QStringLiteral("%1 (chunks %2 to %1)").arg(marks[m]).arg(marks[m] - window + 1)),
            best[m],
            bestRender[m]);
    }
    std::printf("%-28s %14.1f\n", "longest chunk, ms", bestMaxMs);
    std::printf("%-28s %14.1f\n", "whole reply, ms", bestTotalMs);
    std::printf("%-28s %14d\n", "chunks, no frame in 30 ms", frameless);
    // The targets: the cost per chunk stays flat (at the last mark within twice that at 100
    // tokens) and no chunk's frame takes longer than 16 ms.
    const size_t last = tokensToStream >= 10000 ? 3 : tokensToStream >= 5000 ? 2 : 1;
    if (tokensToStream >= 1000) {
        const double ratio = best[last] / best[0];
        std::printf("%-28s %14.2f  (%s)\n",
                    qPrintable(QStringLiteral("chunk at %1 / at 100").arg(marks[last])),
                    ratio,
                    ratio <= 2.0 ? "within 2x" : "OVER 2x");
    }
    std::printf("%-28s %14s\n", "longest chunk under 16 ms", bestMaxMs < 16.0 ? "yes" : "NO");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool view = argc > 1 && QByteArray(argv[1]) == "view";
    const int roundsArg
        = argc > 1 && (QByteArray(argv[1]) == "view" || QByteArray(argv[1]) == "model") ? 2 : 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QSG_RHI_BACKEND (for example opengl, under a display) times the hardware scene graph
    // instead, whose renderer visits only what changed.
    if (view && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    const int rounds
        = argc > roundsArg ? std::max(1, QByteArray(argv[roundsArg]).toInt()) : (view ? 1 : 5);
    Tesselo::Settings::chatAssistantSettings().caTokensThreshold.setValue(16000);

    const QString reply = makeReply();
    // The view mode may stop early (a slow view takes long at full length).
    const int tokens = view && argc > 3 ? std::clamp(QByteArray(argv[3]).toInt(), 100, replyTokens)
                                        : replyTokens;
    return view ? runView(reply, rounds, tokens) : runModel(reply, rounds);
}
