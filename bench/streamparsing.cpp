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

// The odd count gives the median a true middle value.
constexpr int defaultRuns = 15;

// One provider's recorded-style reply, in the forms the passes need: cut into reads, joined into
// one, and reduced to its JSON for the baseline. The text a correct reader must produce goes along
// with it.
struct Stream
{
    QString provider;
    QString path;
    QList<QByteArray> pieces;   // one token's lines per piece
    QList<QByteArray> payloads; // the JSON text of every line that carries an object
    QString expectedText;
    QByteArray whole; // all pieces in one

    // Called last in each maker. The reply is built from `whole` but released by the sizes of
    // `pieces`, so both must describe the same bytes.
    void seal() { whole = pieces.join(); }
};

// Cycles through 97 texts: 0 gives "tok0 ", 96 gives "tok96 " and 97 gives "tok0 " again. It is
// plain ASCII without quotes or backslashes, so it can be spliced into JSON unescaped and read
// back as Latin-1 unchanged.
QByteArray token(int i)
{
    return "tok" + QByteArray::number(i % 97) + ' ';
}

Stream makeStream(const QString &provider, const QString &path)
{
    Stream stream;
    stream.provider = provider;
    stream.path = path;
    return stream;
}

// One bare JSON object per line, so a piece is its payload plus the line feed.
Stream ollamaStream(int tokenCount)
{
    Stream stream = makeStream(QStringLiteral("Ollama"), QStringLiteral("/api/generate"));
    for (int i = 0; i < tokenCount; ++i) {
        // The seconds run from 10 to 59 and so stay two digits: i = 49 gives 59, i = 50 starts
        // again at 10.
        const QByteArray json = R"({"model":"codellama:7b-code","created_at":"2024-05-01T10:00:)"
                                + QByteArray::number(10 + i % 50) + R"(.123456Z","response":")"
                                + token(i) + R"(","done":false})";
        stream.pieces.append(json + '\n');
        stream.payloads.append(json);
        stream.expectedText += QString::fromLatin1(token(i));
    }
    // The closing object marks the end and carries an empty response, so expectedText is already
    // complete after the loop.
    const QByteArray last
        = R"({"model":"codellama:7b-code","created_at":"2024-05-01T10:01:00.5Z","response":"","done":true,"done_reason":"stop","context":[1,2,3],"total_duration":5,"load_duration":1,"prompt_eval_count":2,"prompt_eval_duration":3,"eval_count":4,"eval_duration":5})";
    stream.pieces.append(last + '\n');
    stream.payloads.append(last);
    stream.seal();
    return stream;
}

// Server-sent events in the chat completions form, shared by three of the providers. A data line
// and the blank line that ends its event make up one token's piece.
Stream openAIStream(const QString &provider, bool processingComments, int tokenCount)
{
    Stream stream = makeStream(provider, QStringLiteral("/v1/chat/completions"));
    for (int i = 0; i < tokenCount; ++i) {
        const QByteArray json
            = R"({"id":"chatcmpl-7","object":"chat.completion.chunk","created":1714557600,"model":"qwen2.5-coder-7b","choices":[{"index":0,"delta":{"content":")"
              + token(i) + R"("},"finish_reason":null}]})";
        // The comment line goes into the piece but not into the payloads. The baseline never sees
        // it, so what a reader spends on passing over it counts in that reader's ratio. With
        // 10,000 tokens it appears 100 times, at 0, 100 and so on up to 9,900.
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
    // [DONE] is no JSON: it belongs to what the reader must handle, but among the payloads it
    // would make the baseline abort.
    stream.pieces.append("data: " + last + "\n\ndata: [DONE]\n\n");
    stream.payloads.append(last);
    stream.seal();
    return stream;
}

// Each event has a line with its name before the data line. Only the data's JSON is a payload, so
// handling the name line is part of the reader's measured cost.
Stream claudeStream(int tokenCount)
{
    Stream stream = makeStream(QStringLiteral("Claude"), QStringLiteral("/v1/messages"));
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
    stream.seal();
    return stream;
}

// Takes a copy, so sorting leaves the caller's list in run order. An even count gives the upper of
// the two middle values: of four, the third. The list must not be empty, which holds here because
// at least one run is made.
qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The callable is wrapped before the timer starts, and the indirect call happens once per pass
// rather than once per token.
qint64 timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

// The phases are kept out of line under names of their own, so that an instruction profile
// (bench/callgrind-ratios) can read each one's inclusive cost.
[[gnu::noinline]] void baselinePass(const Stream &stream)
{
    for (const QByteArray &payload : stream.payloads) {
        const QJsonDocument document = QJsonDocument::fromJson(payload);
        // The check uses the parsed result and stops the benchmark if a maker produced malformed
        // JSON, since a ratio over failed parses would mean nothing.
        if (document.isNull())
            std::abort();
    }
}

// Shows how much of the per-token figure is due to the in-memory reply itself. Building the reply
// is included, as it is in the parsing passes.
[[gnu::noinline]] void deliveryPass(const Stream &stream)
{
    MemoryReply reply(QUrl(QStringLiteral("http://127.0.0.1:1") + stream.path), stream.whole);
    for (const QByteArray &piece : stream.pieces) {
        reply.deliver(piece.size());
        // Each piece is consumed before the next is delivered, so a short skip means that the
        // pieces and the whole no longer agree.
        if (reply.skip(piece.size()) != piece.size())
            std::abort();
    }
}

// Parses the stream through the provider exactly as the request handler drives it: once per
// read, and once more after the reply finished.
[[gnu::noinline]] bool parseThroughProvider(Tesselo::LLMCore::Provider &provider,
                                            const Stream &stream,
                                            bool onePiece,
                                            QString &text)
{
    // Every pass gets a reply of its own, while the provider object is used again from pass to
    // pass.
    MemoryReply reply(QUrl(QStringLiteral("http://127.0.0.1:1") + stream.path), stream.whole);
    bool complete = false;
    if (onePiece) {
        reply.deliver(stream.whole.size());
        // The call stands to the left of || so that it always runs. The other way round, the first
        // true result would short-circuit the later calls and leave their bytes unread.
        complete = provider.handleResponse(&reply, text) || complete;
    } else {
        for (const QByteArray &piece : stream.pieces) {
            reply.deliver(piece.size());
            complete = provider.handleResponse(&reply, text) || complete;
        }
    }
    reply.finish();
    // The call after the end is made only when the reader left bytes behind, for example a last
    // line it was still holding back.
    if (reply.bytesAvailable() > 0)
        complete = provider.handleResponse(&reply, text) || complete;
    return complete;
}

[[gnu::noinline]] bool
perTokenPass(Tesselo::LLMCore::Provider &provider, const Stream &stream, QString &text)
{
    return parseThroughProvider(provider, stream, false, text);
}

[[gnu::noinline]] bool
onePiecePass(Tesselo::LLMCore::Provider &provider, const Stream &stream, QString &text)
{
    return parseThroughProvider(provider, stream, true, text);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // --runs N: runs per provider (1 under an instruction profiler); --only NAME: one provider;
    // --repeat PHASE N: only that phase (baseline, per-token or one-piece), N times, for a
    // sampling profiler.
    int runs = defaultRuns;
    QString repeatPhase;
    int repeatCount = 0;
    QString only;
    const QStringList arguments = app.arguments();
    // Options are read as pairs of name and value. The bound ensures that a value follows, so a
    // name standing last is ignored.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--runs"))
            runs = qMax(1, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == QLatin1String("--only"))
            only = arguments.at(i + 1);
        else if (arguments.at(i) == QLatin1String("--repeat") && i + 2 < arguments.size()) {
            // This option takes two values, hence the extra step. With "--repeat baseline 50
            // --only Claude", i goes from 1 to 2 here and to 4 in the loop header, which is where
            // --only stands.
            repeatPhase = arguments.at(i + 1);
            repeatCount = arguments.at(i + 2).toInt();
            ++i;
        }
    }

    using namespace Tesselo::Providers;
    // Holds factories instead of objects, so that providers and streams are made only when their
    // turn comes, and one maker can supply both stream lengths.
    struct Case
    {
        std::function<std::unique_ptr<Tesselo::LLMCore::Provider>()> provider;
        std::function<Stream(int)> stream;
    };
    const QList<Case> cases{
        {[] { return std::make_unique<OllamaProvider>(); }, ollamaStream},
        {[] { return std::make_unique<LMStudioProvider>(); },
         [](int n) {
             return openAIStream(QStringLiteral("LM Studio"), false, n);
         }},
        {[] { return std::make_unique<OpenAICompatProvider>(); },
         [](int n) {
             return openAIStream(QStringLiteral("OpenAI Compatible"), false, n);
         }},
        {[] { return std::make_unique<OpenRouterProvider>(); },
         [](int n) {
             return openAIStream(QStringLiteral("OpenRouter"), true, n);
         }},
        {[] { return std::make_unique<ClaudeProvider>(); }, claudeStream},
    };

    std::printf(
        "Medians of %d interleaved runs, 10,000 tokens; ratio = provider / fromJson alone.\n"
        "\"delivery\" is making the pieces readable in the in-memory reply and skipping them "
        "without parsing (included in the per-token figure).\n"
        "The last column is the one-piece cost per token at 40,000 tokens over that at "
        "10,000 (1.0 = linear).\n\n",
        runs);
    std::printf("%-18s %11s %11s %13s %13s %10s %10s %8s\n",
                "provider",
                "fromJson ms",
                "delivery ms",
                "per-token ms",
                "one-piece ms",
                "per-token",
                "one-piece",
                "scaling");
    int failures = 0;
    for (const Case &c : cases) {
        const auto provider = c.provider();
        const Stream stream = c.stream(10000);
        // The name to compare is part of the stream, so the stream is built before the filter can
        // decide. The match is exact, including case and blanks.
        if (!only.isEmpty() && stream.provider != only)
            continue;
        // Nothing is timed or checked in this mode, and the exit status is unaffected. Any phase
        // name other than the first two runs the one-piece pass.
        if (repeatCount > 0) {
            for (int i = 0; i < repeatCount; ++i) {
                QString text;
                if (repeatPhase == QLatin1String("baseline"))
                    baselinePass(stream);
                else if (repeatPhase == QLatin1String("per-token"))
                    perTokenPass(*provider, stream, text);
                else
                    onePiecePass(*provider, stream, text);
            }
            continue;
        }
        // Built only after the repeat mode has branched off, which has no use for it.
        const Stream longStream = c.stream(40000);

        // One incomplete or wrong text in any run marks the provider's whole row, since the flag
        // never returns to true.
        bool correct = true;
        const auto check = [&](const Stream &s, bool complete, const QString &text) {
            correct = correct && complete && text == s.expectedText;
        };
        QList<qint64> baseline, delivery, perToken, onePiece, onePieceLong;
        // Each round goes through all the phases, so a machine that slows down or speeds up
        // meanwhile affects them alike and the ratios stay comparable.
        for (int run = 0; run < runs; ++run) {
            baseline.append(timed([&] { baselinePass(stream); }));
            delivery.append(timed([&] { deliveryPass(stream); }));
            perToken.append(timed([&] {
                QString text;
                // check takes the text by reference, so it sees what the pass wrote whichever
                // argument is evaluated first. Taken by value, the text could be copied while
                // still empty.
                check(stream, perTokenPass(*provider, stream, text), text);
            }));
            onePiece.append(timed([&] {
                QString text;
                check(stream, onePiecePass(*provider, stream, text), text);
            }));
            // The long stream holds four times the tokens, so five rounds have to do, or fewer
            // when --runs is smaller.
            if (run < 5) {
                // Calls the shared parser directly, so that in a profile onePiecePass stands for
                // the 10,000-token stream alone.
                onePieceLong.append(timed([&] {
                    QString text;
                    check(
                        longStream, parseThroughProvider(*provider, longStream, true, text), text);
                }));
            }
        }

        // A double, so that the ratios below are not cut to whole numbers.
        const double base = double(median(baseline));
        const double ratioPerToken = median(perToken) / base;
        const double ratioOnePiece = median(onePiece) / base;
        // Linear cost means four times the time for four times the tokens. 10 ms for the short
        // stream and 44 ms for the long one give 44 / (4 * 10) = 1.10.
        const double scaling = median(onePieceLong) / (4.0 * median(onePiece));
        std::printf("%-18s %11.2f %11.2f %13.2f %13.2f %10.2f %10.2f %8.2f%s\n",
                    qPrintable(stream.provider),
                    base / 1e6,
                    median(delivery) / 1e6,
                    median(perToken) / 1e6,
                    median(onePiece) / 1e6,
                    ratioPerToken,
                    ratioOnePiece,
                    scaling,
                    correct ? "" : "  WRONG TEXT");
        // The delivery and scaling columns are for information; only wrong text or a parsing ratio
        // above 1.5 fails a provider. A baseline of 20 ms allows 30 ms, while 31 ms gives 1.55 and
        // fails.
        if (!correct || ratioPerToken > 1.5 || ratioOnePiece > 1.5)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
