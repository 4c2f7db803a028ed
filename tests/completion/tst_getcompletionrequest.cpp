/*
 * Checks the completion messages as JSON, without a server or an editor. Parameters are wrapped
 * into a request and compared key by key, and results and errors are built from JSON text and read
 * back through their accessors. The validity tests fix which keys a message cannot do without, and
 * the result tests separate an empty list from no list at all. Each test builds its own objects,
 * so their order does not matter.
 */
#include "completion/getcompletionrequest.h"
#include "support/testjson.h"

#include <QJsonDocument>
#include <QUuid>
#include <QtTest>

using namespace Tesselo;
using LanguageServerProtocol::Position;
using LanguageServerProtocol::Range;
using TestSupport::json;

class tst_GetCompletionRequest : public QObject
{
    Q_OBJECT

private slots:
    void theRequestCarriesItsMethodAFreshBracedIdAndTheDocument()
    {
        GetCompletionParams params;
        params.setUri("file:///src/main.cpp");
        params.setVersion(7);
        params.setPosition(Position(3, 4));
        // Two requests from the same parameters, so that a difference in their ids can only come
        // from the requests themselves.
        const GetCompletionRequest request(params);
        const GetCompletionRequest other(params);

        const QJsonObject object = request.toJsonObject();
        QCOMPARE(object.value("method"), QJsonValue("getCompletionsCycling"));
        const QString id = object.value("id").toString();
        // The braces are checked on their own because QUuid also reads ids without them; an
        // unreadable text would give a null id.
        QVERIFY(id.startsWith('{') && id.endsWith('}'));
        QVERIFY(!QUuid::fromString(id).isNull());
        QVERIFY(other.toJsonObject().value("id") != object.value("id"));
        // The whole object is compared, so an additional key would fail the test as well as a
        // missing one.
        const QJsonObject expected = json("{\"doc\": {\"uri\": \"file:///src/main.cpp\", "
                                          "\"version\": 7, \"position\": {\"line\": 3, "
                                          "\"character\": 4}}}");
        QCOMPARE(object.value("params").toObject(), expected);
        QVERIFY(request.isValid(nullptr));
    }

    void paramsNeedADocumentWithAVersionAndAPosition_data()
    {
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<bool>("valid");

        QTest::newRow("all three") << QByteArray(
            R"({"doc":{"uri":"untitled:a","version":1,"position":{"line":0,"character":0}}})")
                                   << true;
        // The uri may be missing and the parameters still count as valid; only version and
        // position are required inside the document.
        QTest::newRow("no uri") << QByteArray(
            R"({"doc":{"version":1,"position":{"line":0,"character":0}}})")
                                << true;
        QTest::newRow("no version")
            << QByteArray(R"({"doc":{"uri":"untitled:a","position":{"line":0,"character":0}}})")
            << false;
        QTest::newRow("no position")
            << QByteArray(R"({"doc":{"uri":"untitled:a","version":1}})") << false;
        // Version and position have to be inside the document object; at the top level they do not
        // count.
        QTest::newRow("no document") << QByteArray(R"({"version":1,"position":{}})") << false;
        QTest::newRow("a document that is not an object")
            << QByteArray(R"({"doc":"untitled:a"})") << false;
    }

    void paramsNeedADocumentWithAVersionAndAPosition()
    {
        QFETCH(QByteArray, params);
        QFETCH(bool, valid);
        QCOMPARE(GetCompletionParams(json(params)).isValid(), valid);
    }

    void aResultWithoutAnArrayOfCompletionsHasNoProposals_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<int>("count"); // -1: no list at all

        // The empty object is counted too: the list takes the items as they come, and each
        // proposal has to be checked with its own isValid.
        QTest::newRow("an array") << QByteArray(R"({"completions":[{"text":"a"},{}]})") << 2;
        QTest::newRow("an empty array") << QByteArray(R"({"completions":[]})") << 0;
        QTest::newRow("an object") << QByteArray(R"({"completions":{"text":"a"}})") << -1;
        QTest::newRow("a string") << QByteArray(R"({"completions":"a"})") << -1;
        QTest::newRow("null") << QByteArray(R"({"completions":null})") << -1;
        QTest::newRow("missing") << QByteArray(R"({"isIncomplete":false})") << -1;
    }

    void aResultWithoutAnArrayOfCompletionsHasNoProposals()
    {
        QFETCH(QByteArray, result);
        QFETCH(int, count);

        const GetCompletionResponse response(json(result));
        // Holds for every row, even where the list is missing or of the wrong type. A valid result
        // therefore does not promise any proposals, and callers have to test the optional.
        QVERIFY(response.isValid());
        const std::optional<QList<Completion>> completions = response.completions();
        QCOMPARE(completions.has_value(), count >= 0);
        if (completions)
            QCOMPARE(completions->size(), count);
    }

    void aProposalNeedsItsTextRangeAndPosition_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("valid");

        // The pieces are put together so that each later row lacks exactly one of the three keys.
        const QByteArray range = "\"range\":{\"start\":{\"line\":1,\"character\":2},"
                                 "\"end\":{\"line\":1,\"character\":2}}";
        const QByteArray position = "\"position\":{\"line\":1,\"character\":2}";
        QTest::newRow("complete") << "{\"text\":\"x\"," + range + "," + position + "}" << true;
        QTest::newRow("no range") << "{\"text\":\"x\"," + position + "}" << false;
        QTest::newRow("no position") << "{\"text\":\"x\"," + range + "}" << false;
        QTest::newRow("no text") << "{" + range + "," + position + "}" << false;
    }

    void aProposalNeedsItsTextRangeAndPosition()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, valid);
        QCOMPARE(Completion(json(item)).isValid(), valid);
    }

    void aProposalReadsBackWhatItWasMadeOf()
    {
        const Position at(2, 5);
        // Starts with two trailing blanks, so the comparison below shows that setText replaced the
        // text. The range begins and ends at the same position and so covers no characters.
        Completion item("text  ", Range(at, at), at);
        item.setText("text");

        QCOMPARE(item.text(), QString("text"));
        QCOMPARE(item.position(), at);
        QCOMPARE(item.range().start(), at);
        QCOMPARE(item.range().end(), at);

        GetCompletionResponse result;
        result.setCompletions({item});
        result.setIsIncomplete(false);
        const QJsonObject expected
            = json("{\"isIncomplete\": false, \"completions\": [{\"text\": \"text\", "
                   "\"position\": {\"line\": 2, \"character\": 5}, \"range\": {\"start\": "
                   "{\"line\": 2, \"character\": 5}, \"end\": {\"line\": 2, \"character\": 5}}}]}");
        // The conversion gives the JSON that would be sent, so this fixes the key names and the
        // nesting of the range, not just what the accessors return.
        QCOMPARE(QJsonObject(result), expected);
    }

    void anErrorIsShownByItsCodesNameAndItsMessage_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");

        // The first two codes are shown by name; a code without one, such as 7, is shown as its
        // number after "Error".
        QTest::newRow("a known code") << -32601 << "MethodNotFound: x";
        QTest::newRow("a cancelled request") << -32800 << "RequestCancelled: x";
        QTest::newRow("any other code") << 7 << "Error 7: x";
    }

    void anErrorIsShownByItsCodesNameAndItsMessage()
    {
        QFETCH(int, code);
        QFETCH(QString, shown);

        // A complete reply with version and id but an error in place of the result, as JSON-RPC
        // allows only one of the two.
        const GetCompletionRequest::Response response(
            QJsonObject{{"jsonrpc", "2.0"},
                        {"id", "{1}"},
                        {"error", QJsonObject{{"code", code}, {"message", "x"}}}});
        QVERIFY(!response.result());
        // Has to come before the lines below: a failed check leaves the test, so the empty
        // optional is not dereferenced.
        QVERIFY(response.error());
        QVERIFY(response.error()->isValid());
        QCOMPARE(response.error()->toString(), shown);
    }
};

// These messages need no GUI application, so the test also runs without a display.
QTEST_GUILESS_MAIN(tst_GetCompletionRequest)

#include "tst_getcompletionrequest.moc"
