/*
 * Checks how replies from Ollama and OpenAI-style servers are read, and how unknown request keys
 * are reported, using literal JSON and no server. Raw bytes or parsed objects go into the static
 * fromJson and fromStreamChunk functions, and the tests compare the content, the end-of-reply
 * state and the error that come out. The stream chunk test has no expected values of its own: it
 * takes the full reading by fromJson as the reference. The tests share no state, so they can run
 * in any order.
 */
#include "llmcore/ollamamessage.h"
#include "llmcore/openaimessage.h"
#include "llmcore/validationutils.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Tesselo::LLMCore;

namespace {
// Parses without an error check, so malformed text gives an empty object. A typing slip in a table
// therefore shows up as a failed comparison and not as a parse error.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// The slots ending in "_data" fill the table for the slot of the same name. The test for the final
// line has no such partner and runs once.
class tst_ReplyParsing : public QObject
{
    Q_OBJECT

private slots:
    void ollamaMessageReadsTheFirstCompleteJsonLine_data();
    void ollamaMessageReadsTheFirstCompleteJsonLine();
    void ollamaFinalLineCarriesContextAndMetrics();
    void ollamaStreamChunkReadsWhatTheReaderUses_data();
    void ollamaStreamChunkReadsWhatTheReaderUses();
    void openAIMessageReadsTheFirstChoice_data();
    void openAIMessageReadsTheFirstChoice();
    void validationNamesEveryUnknownKey_data();
    void validationNamesEveryUnknownKey();
};

void tst_ReplyParsing::ollamaMessageReadsTheFirstCompleteJsonLine_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("error");

    const int generate = int(OllamaMessage::Type::Generate);
    const int chat = int(OllamaMessage::Type::Chat);
    QTest::newRow("generate fragment")
        << QByteArray(R"({"model":"m","response":"Hel","done":false})") << generate << "Hel"
        << false << "";
    // The input holds two complete objects, but the result is "a" and not done: the second line,
    // with "done":true, must not leak into the message.
    QTest::newRow("two lines: only the first counts")
        << QByteArray("{\"response\":\"a\",\"done\":false}\n{\"response\":\"b\",\"done\":true}\n")
        << generate << "a" << false << "";
    // An empty line, a line of spaces and the broken "{broken" are passed over, and the fourth
    // line gives "x". A bad line is thus no error as long as a later one parses.
    QTest::newRow("blank and broken lines before the first object")
        << QByteArray("\n  \n{broken\n{\"response\":\"x\",\"done\":true}\n") << generate << "x"
        << true << "";
    QTest::newRow("chat message content")
        << QByteArray(R"({"message":{"role":"assistant","content":"Hi"},"done":false})") << chat
        << "Hi" << false << "";
    // The type the caller passes decides where content is looked up. In chat mode "response" is
    // ignored, while "done" is read in both modes.
    QTest::newRow("chat mode without message has no content")
        << QByteArray(R"({"response":"ignored","done":true,"done_reason":"stop"})") << chat << ""
        << true << "";
    // A line cut off in the middle yields no partial content: "Hel" is dropped and the error text
    // is set, the same one as for empty data.
    QTest::newRow("partial line is invalid")
        << QByteArray(R"({"response":"Hel)") << generate << "" << false << "Invalid JSON response";
    QTest::newRow("empty data is invalid")
        << QByteArray() << chat << "" << false << "Invalid JSON response";
    QTest::newRow("server error object") << QByteArray(R"({"error":"model 'x' not found"})")
                                         << generate << "" << false << "model 'x' not found";
    // A number as response, a string as done and an array as error are not converted. They read as
    // an empty string, false and no error, so hasError() stays false.
    QTest::newRow("values of the wrong type read as empty")
        << QByteArray(R"({"response":5,"done":"yes","error":[1]})") << generate << "" << false
        << "";
}

// The type column is an int that is cast back to the enum. hasError() has to agree with the error
// text, so it is derived from that column and needs none of its own.
void tst_ReplyParsing::ollamaMessageReadsTheFirstCompleteJsonLine()
{
    QFETCH(QByteArray, data);
    QFETCH(int, type);
    QFETCH(QString, content);
    QFETCH(bool, done);
    QFETCH(QString, error);

    const OllamaMessage message = OllamaMessage::fromJson(data, OllamaMessage::Type(type));
    QCOMPARE(message.getContent(), content);
    QCOMPARE(message.done, done);
    QCOMPARE(message.error, error);
    QCOMPARE(message.hasError(), !error.isEmpty());
}

// Reads one final line both as a generate and as a chat reply. The numbers differ from field to
// field, so two mixed-up metrics would be noticed.
void tst_ReplyParsing::ollamaFinalLineCarriesContextAndMetrics()
{
    const QByteArray line
        = R"({"model":"codellama","created_at":"2024-05-01T10:00:00.5Z","response":"","done":true,)"
          R"("done_reason":"stop","context":[1,2,3],"total_duration":5000000000,"load_duration":2,)"
          R"("prompt_eval_count":3,"prompt_eval_duration":4,"eval_count":5,"eval_duration":6})";

    const OllamaMessage generate = OllamaMessage::fromJson(line, OllamaMessage::Type::Generate);
    QCOMPARE(generate.model, QStringLiteral("codellama"));
    // The fraction ".5" means 500 milliseconds, and the trailing Z makes the time UTC.
    QCOMPARE(generate.createdAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 500), Qt::UTC));
    QCOMPARE(generate.doneReason, QStringLiteral("stop"));
    // std::get throws if the variant holds the chat alternative, so this line also checks the kind
    // of the response.
    QCOMPARE(std::get<OllamaMessage::GenerateResponse>(generate.response).context,
             QList<int>({1, 2, 3}));
    // 5000000000 is larger than a 32-bit integer can hold (2147483647), so this value fails if the
    // duration is ever narrowed.
    QCOMPARE(generate.metrics.totalDuration, 5000000000LL);
    QCOMPARE(generate.metrics.loadDuration, 2);
    QCOMPARE(generate.metrics.promptEvalCount, 3);
    QCOMPARE(generate.metrics.promptEvalDuration, 4);
    QCOMPARE(generate.metrics.evalCount, 5);
    QCOMPARE(generate.metrics.evalDuration, 6);

    // Not done: no context and no metrics, even when the keys are there.
    const OllamaMessage running
        = OllamaMessage::fromJson(R"({"response":"a","done":false,"context":[1],"eval_count":9})",
                                  OllamaMessage::Type::Generate);
    QVERIFY(std::get<OllamaMessage::GenerateResponse>(running.response).context.isEmpty());
    QCOMPARE(running.metrics.evalCount, 0);

    // The line has no "message", so chat mode gives empty content. The metrics are still read,
    // because they depend on "done" and not on the kind of reply.
    const OllamaMessage chat = OllamaMessage::fromJson(line, OllamaMessage::Type::Chat);
    QVERIFY(std::holds_alternative<OllamaMessage::ChatResponse>(chat.response));
    QCOMPARE(chat.getContent(), QString());
    QCOMPARE(chat.metrics.evalDuration, 6);
}

void tst_ReplyParsing::ollamaStreamChunkReadsWhatTheReaderUses_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("type");

    QTest::newRow("generate") << QByteArray(R"({"response":"x","done":false})")
                              << int(OllamaMessage::Type::Generate);
    QTest::newRow("generate done")
        << QByteArray(R"({"response":"","done":true,"done_reason":"length","context":[1]})")
        << int(OllamaMessage::Type::Generate);
    QTest::newRow("chat") << QByteArray(R"({"message":{"role":"assistant","content":"y"}})")
                          << int(OllamaMessage::Type::Chat);
    QTest::newRow("error") << QByteArray(R"({"error":"boom"})") << int(OllamaMessage::Type::Chat);
    QTest::newRow("empty object") << QByteArray("{}") << int(OllamaMessage::Type::Generate);
    // The reader skips lookups for keys and literals the text cannot hold: escaped spellings
    // and look-alike words must not fool it.
    QTest::newRow("escaped error key") << QByteArray(R"({"\u0065rror":"boom","response":"x"})")
                                       << int(OllamaMessage::Type::Generate);
    QTest::newRow("escaped done key")
        << QByteArray(R"({"response":"x","d\u006fne":true})") << int(OllamaMessage::Type::Generate);
    // The opposite case: "error" and "true" occur in the raw text, but only inside the content, so
    // the chunk is neither failed nor done.
    QTest::newRow("words in the text only")
        << QByteArray(R"({"response":"error true","done":false})")
        << int(OllamaMessage::Type::Generate);
    QTest::newRow("chat done") << QByteArray(R"({"message":{"content":"z"},"done":true})")
                               << int(OllamaMessage::Type::Chat);
}

// The stream reader's short path must agree with the full reading on everything it uses.
void tst_ReplyParsing::ollamaStreamChunkReadsWhatTheReaderUses()
{
    QFETCH(QByteArray, json);
    QFETCH(int, type);

    const auto kind = OllamaMessage::Type(type);
    const OllamaMessage full = OllamaMessage::fromJson(json, kind);
    // Runs once without the raw text and once with it, since the text is what lets the reader skip
    // lookups. Both ways must give the same result.
    for (const QByteArray &text : {QByteArray(), json}) {
        const OllamaMessage chunk = OllamaMessage::fromStreamChunk(object(json), kind, text);
        QCOMPARE(chunk.getContent(), full.getContent());
        QCOMPARE(chunk.done, full.done);
        QCOMPARE(chunk.doneReason, full.doneReason);
        QCOMPARE(chunk.error, full.error);
        // Compares which alternative the variant holds. Context and metrics are not compared, so
        // the short path is not held to the full reading there.
        QCOMPARE(chunk.response.index(), full.response.index());
    }
}

void tst_ReplyParsing::openAIMessageReadsTheFirstChoice_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("finishReason");
    QTest::addColumn<bool>("isDone");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("totalTokens");

    // A null finish_reason reads as an empty string, which means that the reply goes on.
    QTest::newRow("delta, finish_reason null")
        << QByteArray(R"({"choices":[{"delta":{"content":"x"},"finish_reason":null}]})") << "x"
        << "" << false << "" << 0;
    QTest::newRow("final chunk with length")
        << QByteArray(R"({"choices":[{"delta":{},"finish_reason":"length"}]})") << ""
        << "length" << true << "" << 0;
    // Content and finish reason can arrive in the same chunk. The content "z" must be kept, and a
    // reason other than "stop" or "length" ends the reply too.
    QTest::newRow("any finish reason ends it")
        << QByteArray(R"({"choices":[{"delta":{"content":"z"},"finish_reason":"tool_calls"}]})")
        << "z"
        << "tool_calls" << true << "" << 0;
    QTest::newRow("non-streamed message with usage")
        << QByteArray(R"({"choices":[{"message":{"role":"assistant","content":"all"},)"
                      R"("finish_reason":"stop"}],"usage":{"prompt_tokens":3,)"
                      R"("completion_tokens":4,"total_tokens":7}})")
        << "all"
        << "stop" << true << "" << 7;
    QTest::newRow("delta wins over message")
        << QByteArray(R"({"choices":[{"delta":{"content":"d"},"message":{"content":"m"}}]})") << "d"
        << "" << false << "" << 0;
    QTest::newRow("only the first choice")
        << QByteArray(R"({"choices":[{"delta":{"content":"1"}},{"delta":{"content":"2"}}]})") << "1"
        << "" << false << "" << 0;
    // With an error present the choices are not read at all: content stays empty and isDone() is
    // false despite the "stop". Code that waits for isDone() alone would not notice the failure,
    // so hasError() has to be checked as well.
    QTest::newRow("error wins over choices")
        << QByteArray(R"({"error":{"message":"bad key"},)"
                      R"("choices":[{"delta":{"content":"x"},"finish_reason":"stop"}]})")
        << ""
        << "" << false << "bad key" << 0;
    // The error can be an object with a "message" or a plain string, and both forms must end up as
    // the same kind of text.
    QTest::newRow("error given as a bare string")
        << QByteArray(R"({"error":"out of memory"})") << ""
        << "" << false << "out of memory" << 0;
    QTest::newRow("empty choices") << QByteArray(R"({"choices":[]})") << ""
                                   << "" << false << "" << 0;
}

void tst_ReplyParsing::openAIMessageReadsTheFirstChoice()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, content);
    QFETCH(QString, finishReason);
    QFETCH(bool, isDone);
    QFETCH(QString, error);
    QFETCH(int, totalTokens);

    const OpenAIMessage message = OpenAIMessage::fromJson(object(json));
    QCOMPARE(message.getContent(), content);
    QCOMPARE(message.finishReason, finishReason);
    QCOMPARE(message.isDone(), isDone);
    QCOMPARE(message.error, error);
    QCOMPARE(message.hasError(), !error.isEmpty());
    QCOMPARE(message.totalTokens, totalTokens);
}

// In the tables only the keys and their nesting count, so the leaf values are null. An object as a
// value lists the keys allowed inside it.
void tst_ReplyParsing::validationNamesEveryUnknownKey_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("errors");

    const QByteArray fim = R"({"model":null,"prompt":null,"options":{"temperature":null}})";
    QTest::newRow("all known") << QByteArray(R"({"model":"m","prompt":"p"})") << fim
                               << QStringList();
    QTest::newRow("one unknown top-level key")
        << QByteArray(R"({"model":"m","prompt":"p","suffix":"s"})") << fim
        << QStringList{"unknown field 'suffix'"};
    // "alpha" is reported before "zeta" although it is written later, because QJsonObject goes
    // through its keys in sorted order.
    QTest::newRow("unknown keys in key order")
        << QByteArray(R"({"zeta":1,"model":"m","alpha":2})") << fim
        << QStringList{"unknown field 'alpha'", "unknown field 'zeta'"};
    QTest::newRow("unknown inner key named without its path")
        << QByteArray(R"({"options":{"temperature":1,"num_ctx":2048}})") << fim
        << QStringList{"unknown field 'num_ctx'"};
    // The table allows "options" but does not say what belongs inside, so its content is accepted
    // unchecked.
    QTest::newRow("inner object against a table value that is no object")
        << QByteArray(R"({"options":{"num_ctx":2048}})") << QByteArray(R"({"options":null})")
        << QStringList();
    // "a" and "b" are known and are entered, "c" is in the table, and "d" is the first key without
    // a match.
    QTest::newRow("any depth") << QByteArray(R"({"a":{"b":{"c":1,"d":2}}})")
                               << QByteArray(R"({"a":{"b":{"c":null}}})")
                               << QStringList{"unknown field 'd'"};
    // The extra "name" inside the array element goes unreported even though the table lists keys
    // for that element.
    QTest::newRow("array elements are not compared")
        << QByteArray(R"({"messages":[{"role":"user","content":"x","name":"n"}]})")
        << QByteArray(R"({"messages":[{"role":null,"content":null}]})") << QStringList();
    QTest::newRow("unknown object key is reported once, not entered")
        << QByteArray(R"({"extra":{"x":1}})") << fim << QStringList{"unknown field 'extra'"};
}

void tst_ReplyParsing::validationNamesEveryUnknownKey()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, table);
    QFETCH(QStringList, errors);

    QCOMPARE(ValidationUtils::validateRequestFields(object(request), object(table)), errors);
}

// Uses a core application without a GUI, so these parsing tests need no display.
QTEST_GUILESS_MAIN(tst_ReplyParsing)

#include "tst_replyparsing.moc"
