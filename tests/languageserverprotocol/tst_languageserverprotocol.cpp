/*
 * Checks the protocol types of the language server library by wrapping small JSON values in them
 * and reading the result back through their typed accessors. The cases cover document positions
 * and ranges, error names, requests with their response handlers, message ids, optional arrays,
 * raw message bytes, document URIs and language ids. Table-driven tests come in pairs: the slot
 * ending in _data fills named rows, and Qt Test runs the slot with the same base name once per
 * row, which fetches its values with QFETCH. The tests share no state, so their order does not
 * matter.
 */
#include <languageserverprotocol/jsonrpcmessages.h>
#include <languageserverprotocol/lsptypes.h>

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace LanguageServerProtocol;

namespace {

// A message part as the plug-in writes them: typed accessors over the protected helpers.
class Item : public JsonObject
{
public:
    using JsonObject::JsonObject;

    QString text() const { return typedValue<QString>(textKey); }
    std::optional<QList<Item>> children() const { return optionalArray<Item>(childrenKey); }
    // Asks for the presence of the key and nothing more, so an Item made from an empty object is
    // invalid.
    bool isValid() const override { return contains(textKey); }

private:
    static constexpr Key textKey{"text"};
    static constexpr Key childrenKey{"children"};
};

using ItemRequest = Request<Item, std::nullptr_t, Item>;

} // namespace

class tst_LanguageServerProtocol : public QObject
{
    Q_OBJECT

private slots:
    void positionsCountLinesAndCharactersFromZero_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("character");
        QTest::addColumn<int>("offset");

        // "ab\ncde"
        QTest::newRow("start") << 0 << 0 << 0;
        QTest::newRow("second line") << 1 << 2 << 5;
        QTest::newRow("past the line's end") << 0 << 7 << 2;
        QTest::newRow("no such line") << 2 << 0 << -1;
        QTest::newRow("negative") << -1 << 0 << -1;
    }

    void positionsCountLinesAndCharactersFromZero()
    {
        QFETCH(int, line);
        QFETCH(int, character);
        QFETCH(int, offset);
        QTextDocument document("ab\ncde");
        QCOMPARE(Position(line, character).toPositionInDocument(&document), offset);
        // The way back from a cursor works only for positions that were not clamped. Character 7
        // became offset 2, where a cursor reports character 2, so that row is left out, as are the
        // rows with offset -1, which no cursor can take.
        if (offset >= 0 && character <= 2) {
            QTextCursor cursor(&document);
            cursor.setPosition(offset);
            QCOMPARE(Position(cursor), Position(line, character));
        }
        // Both keys are needed. A position with a line alone is invalid and converts to -1, the
        // same answer as for a line that does not exist.
        QVERIFY(!Position(QJsonObject{{"line", 1}}).isValid());
        QCOMPARE(Position(QJsonObject{{"line", 1}}).toPositionInDocument(&document), -1);
    }

    void rangesAreValidWithBothEnds()
    {
        QVERIFY(Range(Position(0, 1), Position(0, 1)).isValid());
        QVERIFY(Range(Position(0, 1), Position(0, 1)).isEmpty());
        QVERIFY(!Range(QJsonObject{{"start", QJsonObject(Position(0, 0))}}).isValid());
        QVERIFY(Range(Position(0, 1), Position(2, 0)).contains(Position(1, 9)));
        QVERIFY(!Range(Position(0, 1), Position(2, 0)).contains(Position(2, 1)));
    }

    void errorsAreNamedByTheirCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");

        QTest::newRow("parse") << -32700 << "ParseError: x";
        QTest::newRow("invalid request") << -32600 << "InvalidRequest: x";
        QTest::newRow("method not found") << -32601 << "MethodNotFound: x";
        QTest::newRow("invalid params") << -32602 << "InvalidParams: x";
        QTest::newRow("internal") << -32603 << "InternalError: x";
        QTest::newRow("server error start") << -32099 << "serverErrorStart: x";
        QTest::newRow("server error end") << -32000 << "serverErrorEnd: x";
        QTest::newRow("not initialized") << -32002 << "ServerNotInitialized: x";
        QTest::newRow("cancelled") << -32800 << "RequestCancelled: x";
        // A code without a name of its own is shown by its number.
        QTest::newRow("any other") << 7 << "Error 7: x";
    }

    void errorsAreNamedByTheirCode()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        ResponseError<std::nullptr_t> error;
        QVERIFY(!error.isValid());
        error.setCode(code);
        error.setMessage("x");
        QVERIFY(error.isValid());
        QCOMPARE(error.toString(), text);
    }

    void aRequestHasAFreshBracedUuidIdAndItsResponseReadsTheResult()
    {
        Item params(QJsonObject{{"text", "p"}});
        ItemRequest first("item/get", params);
        ItemRequest second("item/get", params);
        const QString id = first.id().toString();
        // The braces enclose 36 characters, which are 32 lower-case hex digits and four hyphens.
        // The anchors make sure that nothing surrounds the id.
        QVERIFY(QRegularExpression("^\\{[0-9a-f-]{36}\\}$").match(id).hasMatch());
        QVERIFY(first.id() != second.id());
        QVERIFY(first.isValid(nullptr));
        QCOMPARE(first.toJsonObject().value("method").toString(), QString("item/get"));
        QCOMPARE(first.params()->text(), QString("p"));
        QVERIFY(!first.responseHandler()); // no callback, no handler

        std::optional<QString> got;
        first.setResponseCallback([&](const ItemRequest::Response &response) {
            // A response without a result would store "none", which keeps that case apart from a
            // callback that never ran and left got unset.
            got = response.result() ? response.result()->text() : QString("none");
        });
        const std::optional<ResponseHandler> handler = first.responseHandler();
        QVERIFY(handler);
        QCOMPARE(handler->id, first.id());
        // The handler is called directly with a hand-made reply, so no transport takes part. The
        // callback writes to got through a reference and runs before this call returns.
        handler->callback(JsonRpcMessage(
            QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"result", QJsonObject{{"text", "r"}}}}));
        QCOMPARE(got, QString("r"));
    }

    void messageIdsKeepNumbersAndStrings()
    {
        QCOMPARE(QJsonValue(MessageId(QJsonValue(3))), QJsonValue(3));
        QCOMPARE(QJsonValue(MessageId(QJsonValue("abc"))), QJsonValue("abc"));
        QVERIFY(!MessageId(QJsonValue()).isValid());
        // Zero is a usable id, so validity must not be derived from the number being non-zero.
        QVERIFY(MessageId(0).isValid());
        // The JSON type is part of an id's identity: the number 1 and the string "1" are different
        // ids.
        QVERIFY(MessageId(1) != MessageId(QString("1")));
    }

    void arraysReadAsListsOnlyWhenTheyAreArrays()
    {
        QVERIFY(!Item(QJsonObject{{"children", "x"}}).children());
        QVERIFY(!Item(QJsonObject{}).children());
        const QJsonArray children{QJsonObject{{"text", "a"}}, QJsonObject{}};
        const std::optional<QList<Item>> list
            = Item(QJsonObject{{"children", children}}).children();
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        QVERIFY(list->at(0).isValid());
        // Elements are not filtered. The empty object stays in the list as an invalid Item, so a
        // reader has to check each element.
        QVERIFY(!list->at(1).isValid());
    }

    void bytesThatAreNoJsonObjectGiveAnInvalidMessage_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("valid");
        QTest::newRow("object") << QByteArray(R"({"jsonrpc":"2.0","method":"m"})") << true;
        QTest::newRow("array") << QByteArray("[1]") << false;
        QTest::newRow("broken") << QByteArray("{\"jsonrpc\":") << false;
        // Well-formed JSON is not enough: an object that names another protocol version is refused
        // too.
        QTest::newRow("other version") << QByteArray(R"({"jsonrpc":"1.0"})") << false;
    }

    void bytesThatAreNoJsonObjectGiveAnInvalidMessage()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, valid);
        QString error;
        QCOMPARE(JsonRpcMessage::fromRawData(data).isValid(&error), valid);
        // The error text must be empty exactly when the message is valid, so a caller may show it
        // after any failure.
        QCOMPARE(error.isEmpty(), valid);
    }

    void documentUrisComeFromLocalPaths()
    {
        const Utils::FilePath path = Utils::FilePath::fromString("/tmp/a b/main.cpp");
        const DocumentUri uri = DocumentUri::fromFilePath(path, {});
        // The text form keeps the blank in the path instead of writing %20, and must still convert
        // back to the same path.
        QCOMPARE(uri.toString(), QString("file:///tmp/a b/main.cpp"));
        QCOMPARE(uri.toFilePath({}), path);
        QCOMPARE(DocumentUri::fromProtocol(uri.toString()).toFilePath({}), path);
        QCOMPARE(TextDocumentIdentifier(uri).uri(), uri);
    }

    void mimeTypesGiveTheProtocolsLanguageIds_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("languageId");

        QTest::newRow("C++ source") << "text/x-c++src"
                                    << "cpp";
        QTest::newRow("C++ header") << "text/x-c++hdr"
                                    << "cpp";
        QTest::newRow("C source") << "text/x-csrc"
                                  << "c";
        QTest::newRow("C header") << "text/x-chdr"
                                  << "c";
        QTest::newRow("Python") << "text/x-python3"
                                << "python";
        QTest::newRow("JSON") << "application/json"
                              << "json";
        QTest::newRow("QML") << "text/x-qml"
                             << "qml";
        QTest::newRow("shell script") << "application/x-shellscript"
                                      << "shellscript";
        QTest::newRow("plain text") << "text/plain"
                                    << "plaintext";
        QTest::newRow("a text type known only by its ancestor") << "text/x-log"
                                                                << "plaintext";
        QTest::newRow("no text") << "image/png"
                                 << "";
        QTest::newRow("unknown type") << "application/x-no-such-type"
                                      << "";
    }

    void mimeTypesGiveTheProtocolsLanguageIds()
    {
        QFETCH(QString, mimeType);
        QFETCH(QString, languageId);
        QCOMPARE(TextDocumentItem::mimeTypeToLanguageId(mimeType), languageId);
    }
};

QTEST_MAIN(tst_LanguageServerProtocol)

#include "tst_languageserverprotocol.moc"
