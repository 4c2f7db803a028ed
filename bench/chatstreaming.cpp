// Times what a chat does on the GUI thread for every chunk of a streamed reply, before the view
// lays anything out: the client's trim, the model's in-place update, and the split of the
// message into text and code parts that the view asks for. The reply has 10,000 tokens (40,000
// characters of prose and fenced code blocks, one block left open at times) and arrives one
// token per chunk, each chunk carrying the whole text so far, as the request handler sends it.
// A flat cost shows as about the same time per chunk at 100 and at 10,000 tokens.
//
// Run: tesselo-bench-chatstreaming [rounds]   (default 5; the best round is shown)

#include "ChatView/chatmodel.h"
#include "settings/chatassistantsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using Tesselo::Chat::ChatModel;

namespace {

constexpr int replyTokens = 10000;
constexpr int charsPerToken = 4;

// Prose, a block, prose, a block...: the shape of a typical answer about code.
QString makeReply()
{
    const QString prose = QStringLiteral(
        "The loop copies every element before it compares it, so the cost grows with the "
        "size of the container. Take the elements by reference instead, and the copies go. ");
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    Tesselo::Settings::chatAssistantSettings().caTokensThreshold.setValue(16000);

    const QString reply = makeReply();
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
