// Measures what the providers' stream readers cost over parsing the same JSON lines with
// QJsonDocument::fromJson alone, for a recorded-style stream of 10,000 tokens delivered one token
// per read and all in one read. Prints medians and ratios; the readers should stay within 1.5.

#include "memoryreply.h"

#include "llmcore/provider.h"
#include "providers/claudeprovider.h"
#include "providers/lmstudioprovider.h"
#include "providers/ollamaprovider.h"
#include "providers/openaicompatprovider.h"
#include "providers/openrouterprovider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int tokenCount = 10000;
constexpr int runs = 9;

struct Stream
{
    QString provider;
    QString path;
    QList<QByteArray> pieces;   // one token's lines per piece
    QList<QByteArray> payloads; // the JSON text of every line that carries an object
    QString expectedText;
};

QByteArray token(int i)
{
    return "tok" + QByteArray::number(i % 97) + ' ';
}

Stream ollamaStream()
{
    Stream stream{QStringLiteral("Ollama"), QStringLiteral("/api/generate"), {}, {}, {}};
    for (int i = 0; i < tokenCount; ++i) {
        const QByteArray json = R"({"model":"codellama:7b-code","created_at":"2024-05-01T10:00:)"
                                + QByteArray::number(10 + i % 50) + R"(.123456Z","response":")"
                                + token(i) + R"(","done":false})";
        stream.pieces.append(json + '\n');
        stream.payloads.append(json);
        stream.expectedText += QString::fromLatin1(token(i));
    }
    const QByteArray last
        = R"({"model":"codellama:7b-code","created_at":"2024-05-01T10:01:00.5Z","response":"","done":true,"done_reason":"stop","context":[1,2,3],"total_duration":5,"load_duration":1,"prompt_eval_count":2,"prompt_eval_duration":3,"eval_count":4,"eval_duration":5})";
    stream.pieces.append(last + '\n');
    stream.payloads.append(last);
    return stream;
}

Stream openAIStream(const QString &provider, bool processingComments)
{
    Stream stream{provider, QStringLiteral("/v1/chat/completions"), {}, {}, {}};
    for (int i = 0; i < tokenCount; ++i) {
        const QByteArray json
            = R"({"id":"chatcmpl-7","object":"chat.completion.chunk","created":1714557600,"model":"qwen2.5-coder-7b","choices":[{"index":0,"delta":{"content":")"
              + token(i) + R"("},"finish_reason":null}]})";
        QByteArray piece;
        if (processingComments && i % 100 == 0)
            piece += ": OPENROUTER PROCESSING\n\n";
        piece += "data: " + json + "\n\n";
        stream.pieces.append(piece);
        stream.payloads.append(json);
        stream.expectedText += QString::fromLatin1(token(i));
    }
    const QByteArray last
        = R"({"id":"chatcmpl-7","object":"chat.completion.chunk","created":1714557600,"model":"qwen2.5-coder-7b","choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})";
    stream.pieces.append("data: " + last + "\n\ndata: [DONE]\n\n");
    stream.payloads.append(last);
    return stream;
}

Stream claudeStream()
{
    Stream stream{QStringLiteral("Claude"), QStringLiteral("/v1/messages"), {}, {}, {}};
    for (int i = 0; i < tokenCount; ++i) {
        const QByteArray json
            = R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")"
              + token(i) + R"("}})";
        stream.pieces.append("event: content_block_delta\ndata: " + json + "\n\n");
        stream.payloads.append(json);
        stream.expectedText += QString::fromLatin1(token(i));
    }
    const QByteArray last
        = R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"output_tokens":10000}})";
    stream.pieces.append("event: message_delta\ndata: " + last + "\n\n");
    stream.payloads.append(last);
    return stream;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

qint64 measure(const std::function<void()> &work)
{
    QList<qint64> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed());
    }
    return median(times);
}

// Parses the stream through the provider exactly as the request handler drives it: once per
// read, and once more after the reply finished.
bool parseThroughProvider(Tesselo::LLMCore::Provider &provider,
                          const Stream &stream,
                          bool onePiece,
                          QString &text)
{
    MemoryReply reply(QUrl(QStringLiteral("http://127.0.0.1:1") + stream.path));
    bool complete = false;
    if (onePiece) {
        QByteArray all;
        for (const QByteArray &piece : stream.pieces)
            all += piece;
        reply.feed(all);
        complete = provider.handleResponse(&reply, text) || complete;
    } else {
        for (const QByteArray &piece : stream.pieces) {
            reply.feed(piece);
            complete = provider.handleResponse(&reply, text) || complete;
        }
    }
    reply.finish();
    if (reply.bytesAvailable() > 0)
        complete = provider.handleResponse(&reply, text) || complete;
    return complete;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    struct Case
    {
        std::unique_ptr<Tesselo::LLMCore::Provider> provider;
        Stream stream;
    };
    QList<std::shared_ptr<Case>> cases;
    cases.append(std::make_shared<Case>(
        Case{std::make_unique<Tesselo::Providers::OllamaProvider>(), ollamaStream()}));
    cases.append(
        std::make_shared<Case>(Case{std::make_unique<Tesselo::Providers::LMStudioProvider>(),
                                    openAIStream(QStringLiteral("LM Studio"), false)}));
    cases.append(
        std::make_shared<Case>(Case{std::make_unique<Tesselo::Providers::OpenAICompatProvider>(),
                                    openAIStream(QStringLiteral("OpenAI Compatible"), false)}));
    cases.append(
        std::make_shared<Case>(Case{std::make_unique<Tesselo::Providers::OpenRouterProvider>(),
                                    openAIStream(QStringLiteral("OpenRouter"), true)}));
    cases.append(std::make_shared<Case>(
        Case{std::make_unique<Tesselo::Providers::ClaudeProvider>(), claudeStream()}));

    std::printf("%-18s %12s %14s %14s %9s %9s\n",
                "provider",
                "fromJson ms",
                "per-token ms",
                "one-piece ms",
                "ratio 1",
                "ratio 2");
    int failures = 0;
    for (const auto &c : cases) {
        const Stream &stream = c->stream;
        const qint64 baseline = measure([&stream] {
            for (const QByteArray &payload : stream.payloads) {
                const QJsonDocument document = QJsonDocument::fromJson(payload);
                if (document.isNull())
                    std::abort();
            }
        });

        bool correct = true;
        const auto runProvider = [&](bool onePiece) {
            return measure([&] {
                QString text;
                const bool complete = parseThroughProvider(*c->provider, stream, onePiece, text);
                correct = correct && complete && text == stream.expectedText;
            });
        };
        const qint64 perToken = runProvider(false);
        const qint64 onePiece = runProvider(true);

        const double ratioPerToken = double(perToken) / double(baseline);
        const double ratioOnePiece = double(onePiece) / double(baseline);
        std::printf("%-18s %12.2f %14.2f %14.2f %9.2f %9.2f%s\n",
                    qPrintable(stream.provider),
                    baseline / 1e6,
                    perToken / 1e6,
                    onePiece / 1e6,
                    ratioPerToken,
                    ratioOnePiece,
                    correct ? "" : "  WRONG TEXT");
        if (!correct || ratioPerToken > 1.5 || ratioOnePiece > 1.5)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
