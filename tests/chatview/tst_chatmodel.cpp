/*
 * Checks the conversation model behind a chat: how it estimates tokens, stores and updates
 * messages, picks what a request carries, and splits a message into prose and fenced code. Most
 * tests come in pairs: a _data slot fills a table, then Qt Test runs the slot of the same name
 * once per row. Tests feed a fresh model through addMessage, then compare its history, totals and
 * emitted signals with the expected values. The last part covers the parts model that shows a
 * split message, where the signals matter as much as the contents. No state is shared between
 * tests, so their order does not matter.
 */
#include "ChatView/chatmodel.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace Tesselo;
using Tesselo::Chat::ChatModel;
using Tesselo::Chat::MessagePart;
using Tesselo::Chat::MessagePartsModel;

using Message = ChatModel::Message;

// The test tables below keep these lists in QVariant, and addColumn and QFETCH need a metatype for
// that. The macro specialises a Qt template, so it has to stand at global scope, outside the
// namespaces, and ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(QList<Tesselo::Chat::ChatModel::Message>)
Q_DECLARE_METATYPE(QList<Tesselo::Chat::MessagePart>)

namespace QTest {
// QCOMPARE looks for this specialisation when it reports a mismatch; without it a failing list
// comparison could not print the parts that differ. A C++ block holding "int a;" prints as
// Code(int a;, cpp).
template<>
char *toString(const MessagePart &part)
{
    const QByteArray text = QByteArray(part.type == MessagePart::Code ? "Code" : "Text") + "("
                            + part.text.toUtf8() + ", " + part.language.toUtf8() + ")";
    // Qt Test frees the returned string with delete[], so it must be a copy made with new[], as
    // qstrdup makes it. The bytes of the local array would be gone on return.
    return qstrdup(text.constData());
}
} // namespace QTest

namespace {

// A text the model estimates at `tokens` tokens.
QString ofTokens(int tokens, QChar fill = QLatin1Char('x'))
{
    // The estimate is one token per four UTF-16 units, so 400 tokens take 1600 characters, with no
    // remainder lost to rounding. The fill holds no line break or backtick, which makes such a
    // text a single prose part.
    return QString(tokens * 4, fill);
}

// Gives the stored texts in conversation order, so that one comparison catches a missing, extra,
// misplaced or stale message.
QStringList contents(const ChatModel &model)
{
    QStringList result;
    for (const Message &message : model.getChatHistory())
        result.append(message.content);
    return result;
}

MessagePart text(const QString &content)
{
    return {MessagePart::Text, content, QString()};
}

// A fence without a language is expected to give an empty language. Null and empty QStrings
// compare equal, so the default matches either.
MessagePart code(const QString &content, const QString &language = {})
{
    return {MessagePart::Code, content, language};
}

} // namespace

class tst_ChatModel : public QObject
{
    Q_OBJECT

private slots:

    // Qt Test calls this slot first and then the test once per row. Column names and types must
    // match the QFETCH lines of the test, since they are looked up by name at run time.
    void estimatesAQuarterTokenPerCodeUnitRoundedDown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tokens");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("three units") << QString("abc") << 0;
        QTest::newRow("four units") << QString("abcd") << 1;
        QTest::newRow("seven units") << QString("abcdefg") << 1;
        QTest::newRow("eight units") << QString("abcdefgh") << 2;
        // This row tells the possible ways of counting apart. Each emoji is a surrogate pair, so
        // the text has four UTF-16 units and gives 1 token; its 8 UTF-8 bytes would give 2, and
        // its 2 code points 0.
        QTest::newRow("two emoji: four UTF-16 units") << QString::fromUtf8("😀😀") << 1;
    }
    void estimatesAQuarterTokenPerCodeUnitRoundedDown()
    {
        QFETCH(QString, text);
        QFETCH(int, tokens);
        ChatModel model;
        // The estimate is checked three ways: asked for directly, as stored with the message, and
        // as the total of a model holding just that message. A change to one path that forgets the
        // others fails here.
        QCOMPARE(model.estimateTokenCount(text), tokens);
        model.addMessage(text, ChatModel::User, {});
        QCOMPARE(model.getChatHistory().constFirst().tokenCount, tokens);
        QCOMPARE(model.totalTokens(), tokens);
    }

    void aMessageWithTheLastMessagesIdReplacesItsText_data()
    {
        QTest::addColumn<QList<Message>>("added");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("total");

        // The 0 in each message is a placeholder for the token count: the test passes on just the
        // text, role and id, and the model works out the count itself. "Hello there" has 11 units,
        // hence the total of 2.
        QTest::newRow("same id: one message with the second text")
            << QList<Message>{{ChatModel::Assistant, "He", 0, "r1"},
                              {ChatModel::Assistant, "Hello there", 0, "r1"}}
            << QStringList{"Hello there"} << 2;
        QTest::newRow("empty ids: two messages")
            << QList<Message>{{ChatModel::User, "same", 0, ""}, {ChatModel::User, "same", 0, ""}}
            << QStringList{"same", "same"} << 2;
        // Matching looks at the last message alone. The question in between ends the r1 reply, so
        // a later r1 starts a new row, and the total adds up all three: 1 + 2 + 1 = 4.
        QTest::newRow("the id of an earlier message only: appended")
            << QList<Message>{{ChatModel::Assistant, "first", 0, "r1"},
                              {ChatModel::User, "question", 0, ""},
                              {ChatModel::Assistant, "again", 0, "r1"}}
            << QStringList{"first", "question", "again"} << 4;
        // The old count must be taken off when a text is replaced: "abcd" counts 1 and "abcdefgh"
        // 2, so the total is 2, where plain adding would give 3.
        QTest::newRow("an update keeps the role the message had")
            << QList<Message>{{ChatModel::Assistant, "abcd", 0, "r1"},
                              {ChatModel::User, "abcdefgh", 0, "r1"}}
            << QStringList{"abcdefgh"} << 2;
    }
    void aMessageWithTheLastMessagesIdReplacesItsText()
    {
        QFETCH(QList<Message>, added);
        QFETCH(QStringList, expected);
        QFETCH(int, total);

        ChatModel model;
        QSignalSpy inserted(&model, &ChatModel::rowsInserted);
        QSignalSpy changed(&model, &ChatModel::dataChanged);
        QSignalSpy totals(&model, &ChatModel::totalTokensChanged);
        for (const Message &message : added)
            model.addMessage(message.content, message.role, message.id);

        QCOMPARE(contents(model), expected);
        QCOMPARE(model.totalTokens(), total);
        // Additions that made no new row must have been updates. With two messages added and one
        // expected, there is one insertion and one change; the rows with empty ids give two
        // insertions and no change.
        QCOMPARE(inserted.count(), expected.size());
        QCOMPARE(changed.count(), added.size() - expected.size());
        for (const QList<QVariant> &change : changed) {
            QCOMPARE(change.at(0).toModelIndex().row(), model.rowCount() - 1);
            QCOMPARE(change.at(1).toModelIndex().row(), model.rowCount() - 1);
        }
        // The total is announced for each addition, even when its value stays the same: "He" alone
        // leaves it at 0 and is still counted here.
        QCOMPARE(totals.count(), added.size());
        QCOMPARE(model.getChatHistory().constFirst().role, added.constFirst().role);
        QCOMPARE(model.lastMessageId(), added.constLast().id);
    }

    // The limit decides what a request carries, never what the conversation keeps: every
    // message stays, the oldest are left out of the request first, and the newest question is
    // always sent, unless it alone is over the limit.
    void theLimitDecidesWhatIsSentNotWhatIsKept_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("fixed");     // system prompt and shared files
        QTest::addColumn<QString>("roles"); // u: a question, a: a reply
        // The entry at position i in tokens sizes the message whose role is letter i of roles, so
        // both must have the same length. The sent column holds positions in that list, oldest
        // first.
        QTest::addColumn<QList<int>>("tokens");
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<bool>("questionFits");

        QTest::newRow("all fit") << 1000 << 0 << "uau" << QList<int>{100, 100, 100}
                                 << QList<int>{0, 1, 2} << true;
        QTest::newRow("a total exactly at the limit sends all")
            << 1000 << 0 << "ua" << QList<int>{500, 500} << QList<int>{0, 1} << true;
        // Counting back from the newest, three messages of 300 make 900; a fourth would make 1200,
        // over the limit of 1000.
        QTest::newRow("the oldest are left out first")
            << 1000 << 0 << "uauau" << QList<int>{300, 300, 300, 300, 300} << QList<int>{2, 3, 4}
            << true;
        // The newest four add up to exactly 1000 and would fit, but the oldest of them, at
        // position 1, is a reply. It is left out so that the request opens with the question at
        // position 2.
        QTest::newRow("what is sent starts with a question")
            << 1000 << 0 << "uauau" << QList<int>{300, 200, 300, 300, 200} << QList<int>{2, 3, 4}
            << true;
        // The fixed 500 leave room for 500. The question takes 300, and the reply before it would
        // bring that to 600.
        QTest::newRow("the system prompt and files take their share")
            << 1000 << 500 << "uau" << QList<int>{300, 300, 300} << QList<int>{2} << true;
        // Just 100 tokens are left for a question of 200, yet it is sent and questionFits stays
        // true: the question is measured against the whole limit, not against what the prompt
        // leaves. In the next row 1001 is over 1000 by itself, which is what turns questionFits
        // false.
        QTest::newRow("the newest question goes even when the prompt leaves no room")
            << 1000 << 900 << "uau" << QList<int>{100, 100, 200} << QList<int>{2} << true;
        QTest::newRow("a question over the limit alone: nothing is sent, all is kept")
            << 1000 << 0 << "uau" << QList<int>{100, 100, 1001} << QList<int>{} << false;
        // The question at position 2 got no reply before the next one came. It is skipped although
        // all four messages, 400 tokens, would fit.
        QTest::newRow("an unanswered question is not sent again")
            << 1000 << 0 << "uauu" << QList<int>{100, 100, 100, 100} << QList<int>{0, 1, 3} << true;
        QTest::newRow("the reply being received counts when it fits")
            << 1000 << 0 << "uaua" << QList<int>{100, 100, 100, 300} << QList<int>{0, 1, 2, 3}
            << true;
        QTest::newRow("a reply grown past the limit is kept, not sent")
            << 1000 << 0 << "ua" << QList<int>{100, 2000} << QList<int>{0} << true;
    }
    void theLimitDecidesWhatIsSentNotWhatIsKept()
    {
        QFETCH(int, limit);
        QFETCH(int, fixed);
        QFETCH(QString, roles);
        QFETCH(QList<int>, tokens);
        QFETCH(QList<int>, sent);
        QFETCH(bool, questionFits);

        ChatModel model;
        // Several rows add more than this threshold, up to 2100 tokens. Setting it before the
        // messages go in proves that adding drops nothing, which the comparison of all contents
        // below then confirms.
        model.setTokensThreshold(1000);
        QStringList all;
        int total = 0;
        for (int i = 0; i < tokens.size(); ++i) {
            // A different letter per message keeps texts of equal length apart; otherwise sending
            // the wrong one of several 300-token messages would go unnoticed.
            all.append(ofTokens(tokens.at(i), QChar('a' + i)));
            const bool user = roles.at(i) == 'u';
            // Questions have an empty id, so two in a row stay two messages. Each reply gets an id
            // of its own from its position, so no reply overwrites another.
            model.addMessage(all.constLast(),
                             user ? ChatModel::User : ChatModel::Assistant,
                             user ? QString() : QStringLiteral("r%1").arg(i));
            total += tokens.at(i);
        }
        QCOMPARE(contents(model), all);
        QCOMPARE(model.totalTokens(), total);

        const ChatModel::RequestHistory history = model.messagesForRequest(limit, fixed);
        QStringList expected;
        int sentTokens = 0;
        for (int index : sent) {
            expected.append(all.at(index));
            sentTokens += tokens.at(index);
        }
        QStringList actual;
        for (const Message &message : history.messages)
            actual.append(message.content);
        QCOMPARE(actual, expected);
        // The token sum covers the messages alone. With 500 fixed tokens and one question of 300
        // sent, it is 300, not 800.
        QCOMPARE(history.tokens, sentTokens);
        QCOMPARE(history.questionFits, questionFits);
    }

    void aLowerThresholdIsAnnouncedAndChangesOnlyWhatIsSent()
    {
        ChatModel model;
        model.setTokensThreshold(2000);
        QSignalSpy thresholdChanged(&model, &ChatModel::tokensThresholdChanged);
        model.addMessage(ofTokens(900), ChatModel::User, {});
        model.addMessage(ofTokens(900), ChatModel::Assistant, "r1");

        // The spy was attached after the first threshold was set, so it sees two calls. The second
        // sets the value already there and must stay silent, which leaves one signal.
        model.setTokensThreshold(1000);
        model.setTokensThreshold(1000);
        QCOMPARE(thresholdChanged.count(), 1);
        QCOMPARE(model.tokensThreshold(), 1000);

        model.addMessage(ofTokens(50), ChatModel::User, {});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.totalTokens(), 1850);
        // The new question and the reply before it make 950 and would fit into 1000, but a request
        // may not open with a reply, and adding the first question makes 1850. So the newest
        // question goes alone, while all three messages stay in the model.
        QCOMPARE(model.messagesForRequest(model.tokensThreshold(), 0).messages.size(), 1);
    }

    void clearEmptiesTheModelAndAnnouncesTheResetLast()
    {
        ChatModel model;
        model.addMessage("question?", ChatModel::User, {});
        QStringList events;
        connect(&model, &ChatModel::modelReset, this, [&] { events << "modelReset"; });
        connect(&model, &ChatModel::totalTokensChanged, this, [&] { events << "totalTokens"; });
        connect(&model, &ChatModel::modelReseted, this, [&] { events << "modelReseted"; });

        model.clear();
        // The order is part of the contract: whoever reacts to modelReseted finds the rows gone
        // and the new total already announced. "question?" counts 2 tokens, so the total really
        // does change here.
        QCOMPARE(events, (QStringList{"modelReset", "totalTokens", "modelReseted"}));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.totalTokens(), 0);
        QCOMPARE(model.lastMessageId(), QString());
    }

    void rowsShowTheirRoleAndContentUnderTheRoleNames()
    {
        ChatModel model;
        model.addMessage("hi", ChatModel::User, {});
        model.addMessage("hello", ChatModel::Assistant, "r1");

        const QHash<int, QByteArray> names = model.roleNames();
        QCOMPARE(names.size(), 4);
        QCOMPARE(names.value(Qt::UserRole), QByteArray("roleType"));
        QCOMPARE(names.value(Qt::UserRole + 1), QByteArray("content"));
        QCOMPARE(names.value(Qt::UserRole + 2), QByteArray("parts"));
        QCOMPARE(names.value(Qt::UserRole + 3), QByteArray("stopped"));

        const QVariant role = model.data(model.index(1), Qt::UserRole);
        // The variant must hold the enum type itself. The value check on the next line would not
        // show the difference, because QVariant also converts a plain int to the enum.
        QCOMPARE(role.metaType(), QMetaType::fromType<ChatModel::ChatRole>());
        QCOMPARE(role.value<ChatModel::ChatRole>(), ChatModel::Assistant);
        QCOMPARE(model.data(model.index(0), Qt::UserRole + 1).toString(), QString("hi"));
        // A role the model does not serve, a row one past the end and an invalid index must each
        // give an empty variant.
        QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(2), Qt::UserRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::UserRole).isValid());
    }

    // The bubbles show each message through its parts model, so it must follow the message: a
    // streamed reply updates it in place and says nothing of the text to the view again, and a
    // message taken away (a reply to generate again) or cleared takes its parts model with it.
    void eachMessagesPartsModelFollowsItsText()
    {
        ChatModel model;
        const auto partsOf = [&model](int row) {
            return qobject_cast<MessagePartsModel *>(
                model.data(model.index(row), ChatModel::Parts).value<QObject *>());
        };
        const QString question400 = ofTokens(400);
        model.addMessage(question400, ChatModel::User, {});
        model.addMessage("Use\n```cpp\nint a;", ChatModel::Assistant, "r1");
        // QPointer turns null when its object is destroyed, which is how the checks below see the
        // deletion. A plain pointer would keep its old address and prove nothing.
        QPointer<MessagePartsModel> question = partsOf(0);
        MessagePartsModel *reply = partsOf(1);
        QVERIFY(question && reply && question != reply);
        QCOMPARE(question->parts(), model.processMessageContent(question400));

        QSignalSpy rowChanges(&model, &ChatModel::dataChanged);
        QSignalSpy partChanges(reply, &MessagePartsModel::dataChanged);
        QSignalSpy partInsertions(reply, &MessagePartsModel::rowsInserted);
        const QString grown = "Use\n```cpp\nint a;\n```\nDone.";
        model.addMessage(grown, ChatModel::Assistant, "r1");
        QCOMPARE(partsOf(1), reply);
        QCOMPARE(reply->parts(), model.processMessageContent(grown));
        QCOMPARE(partChanges.count(), 0);    // the open block closed on the code it showed
        QCOMPARE(partInsertions.count(), 1); // the prose after it
        QCOMPARE(rowChanges.count(), 1);
        // The row's change names the content role and not the parts role: the parts model is still
        // the same object and reports its own changes. Naming it as well would make views read the
        // parts again at each chunk.
        QCOMPARE(rowChanges.at(0).at(2).value<QList<int>>(), QList<int>{ChatModel::Content});

        QPointer<MessagePartsModel> removed = reply;
        model.removeFrom(1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.totalTokens(), 400);
        QCOMPARE(partsOf(0), question.data());
        // QTRY_VERIFY keeps the event loop running while it waits, so the check holds whether the
        // parts model is deleted at once or later through the event loop.
        QTRY_VERIFY(removed.isNull());

        QPointer<MessagePartsModel> last = partsOf(0);
        model.clear();
        QTRY_VERIFY(last.isNull());
    }

    void theRequestArrayStartsWithTheSystemEntryAndLeavesSystemMessagesOut_data()
    {
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<QString>("systemPrompt");
        QTest::addColumn<QByteArray>("expected"); // keys as Qt writes them: sorted

        QTest::newRow("empty model, empty prompt")
            << QList<Message>{} << QString() << QByteArray(R"([{"content":"","role":"system"}])");
        // The stored system note must not appear, since the prompt passed in is the single system
        // entry. The row above shows that this entry is there even when the prompt is empty.
        QTest::newRow("a conversation") << QList<Message>{{ChatModel::User, "Q1", 0, ""},
                                                          {ChatModel::Assistant, "A1", 0, "r1"},
                                                          {ChatModel::System, "note", 0, ""},
                                                          {ChatModel::User, "Q2", 0, ""}}
                                        << QString("Be brief.")
                                        << QByteArray(R"([{"content":"Be brief.","role":"system"},)"
                                                      R"({"content":"Q1","role":"user"},)"
                                                      R"({"content":"A1","role":"assistant"},)"
                                                      R"({"content":"Q2","role":"user"}])");
    }
    void theRequestArrayStartsWithTheSystemEntryAndLeavesSystemMessagesOut()
    {
        QFETCH(QList<Message>, messages);
        QFETCH(QString, systemPrompt);
        QFETCH(QByteArray, expected);

        ChatModel model;
        for (const Message &message : messages)
            model.addMessage(message.content, message.role, message.id);
        QCOMPARE(QJsonDocument(model.prepareMessagesForRequest(systemPrompt))
                     .toJson(QJsonDocument::Compact),
                 expected);
    }

    void aMessageSplitsIntoTextAndFencedCodeParts_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QList<MessagePart>>("parts");

        QTest::newRow("prose only")
            << QString("  Just words.\n") << QList<MessagePart>{text("Just words.")};
        QTest::newRow("white space only") << QString(" \n\t ") << QList<MessagePart>{};
        QTest::newRow("empty") << QString() << QList<MessagePart>{};
        QTest::newRow("a fence with a language between prose")
            << QString("Intro\n```cpp\nint a;\n```\nDone")
            << QList<MessagePart>{text("Intro"), code("int a;", "cpp"), text("Done")};
        QTest::newRow("a fence without a language")
            << QString("```\ncode\n```") << QList<MessagePart>{code("code")};
        QTest::newRow("backticks inside prose are no fence")
            << QString("Use ``` x + 1``` here, or write ``` to open a block.")
            << QList<MessagePart>{text("Use ``` x + 1``` here, or write ``` to open a block.")};
        // This line does start with three backticks, but more backticks follow on it. The info
        // after a backtick fence may not contain any, so the line stays prose.
        QTest::newRow("a line of inline backticks is no fence")
            << QString("``` ``` is three backticks\nmore")
            << QList<MessagePart>{text("``` ``` is three backticks\nmore")};
        QTest::newRow("prose, block, prose, block, prose")
            << QString("One\n```py\nprint(1)\n```\nTwo\n```\nls -l\n```\nThree")
            << QList<MessagePart>{
                   text("One"), code("print(1)", "py"), text("Two"), code("ls -l"), text("Three")};
        QTest::newRow("blocks back to back: no empty text between")
            << QString("```a\n1\n```\n\n```b\n2\n```")
            << QList<MessagePart>{code("1", "a"), code("2", "b")};
        QTest::newRow("an unclosed fence is a block growing to the end")
            << QString("Start\n```cpp\nint b;")
            << QList<MessagePart>{text("Start"), code("int b;", "cpp")};
        QTest::newRow("a closed block, then an unclosed one")
            << QString("```\nx\n```\nthen\n```js\nlet")
            << QList<MessagePart>{code("x"), text("then"), code("let", "js")};
        QTest::newRow("an empty block") << QString("```\n```") << QList<MessagePart>{code("")};
        QTest::newRow("c++") << QString("```c++\nint x;\n```")
                             << QList<MessagePart>{code("int x;", "c++")};
        QTest::newRow("c#") << QString("```c#\nvar x = 1;\n```")
                            << QList<MessagePart>{code("var x = 1;", "c#")};
        QTest::newRow("objective-c") << QString("```objective-c\n[a b];\n```")
                                     << QList<MessagePart>{code("[a b];", "objective-c")};
        QTest::newRow("the language is the first word of the info")
            << QString("``` python title=\"a.py\"\npass\n```")
            << QList<MessagePart>{code("pass", "python")};
        // The line of two spaces before the closing fence belongs to the code and stays; just the
        // line break after it goes. Trimming all white space would also eat the indentation of the
        // first line.
        QTest::newRow("the first line keeps its indentation")
            << QString("```py\n    return 1\n  \n```")
            << QList<MessagePart>{code("    return 1\n  ", "py")};
        QTest::newRow("only the line breaks around the code are trimmed")
            << QString("```\n\n  x\n\n```") << QList<MessagePart>{code("  x")};
        QTest::newRow("tilde fence")
            << QString("~~~sh\nls\n~~~") << QList<MessagePart>{code("ls", "sh")};
        QTest::newRow("backticks do not close a tilde fence")
            << QString("~~~\na\n```\nb\n~~~") << QList<MessagePart>{code("a\n```\nb")};
        // A fence is closed by a run of the same character at least as long as the one that opened
        // it. The inner three-backtick lines are therefore code, and the next row shows such a
        // block staying open to the end of the text.
        QTest::newRow("four backticks hold a fence of three")
            << QString("````md\n```cpp\nint a;\n```\n````\nafter")
            << QList<MessagePart>{code("```cpp\nint a;\n```", "md"), text("after")};
        QTest::newRow("a shorter fence does not close a longer one")
            << QString("````\na\n```\nb") << QList<MessagePart>{code("a\n```\nb")};
        QTest::newRow("a closing fence takes no info")
            << QString("```\na\n```b\nc\n```") << QList<MessagePart>{code("a\n```b\nc")};
        // The fence is indented by three spaces, so up to three are taken off each line inside:
        // the line with seven spaces before y() keeps four, and the code keeps its relative
        // indentation.
        QTest::newRow("a fence indented in a list gives its lines back unindented")
            << QString("1. Step\n   ```py\n   if x:\n       y()\n   ```\n2. Next")
            << QList<MessagePart>{text("1. Step"), code("if x:\n    y()", "py"), text("2. Next")};
        QTest::newRow("line breaks as CR LF")
            << QString("a\r\n```js\r\nx()\r\n```\r\nb")
            << QList<MessagePart>{text("a"), code("x()", "js"), text("b")};
    }
    void aMessageSplitsIntoTextAndFencedCodeParts()
    {
        QFETCH(QString, content);
        QFETCH(QList<MessagePart>, parts);
        ChatModel model;
        QCOMPARE(model.processMessageContent(content), parts);
    }

    // The view splits a streamed reply again at every chunk; what earlier splits left behind
    // must never change a part.
    void aReplySplitAtEveryLengthAsItGrowsGivesTheSplitOfEachText()
    {
        // The text changes meaning as it grows. The run of six backticks opens a block once three
        // have arrived, and its fence then lengthens to six, so the shorter fences after it are
        // code in that block and no longer close or open anything.
        const QString reply = "Intro ```a```b\n```cpp\nint a;\n```\n``````\nMid ```` x\n```py\n"
                              "print()\n```\n```\nopen\n";
        ChatModel streaming;
        for (qsizetype length = 0; length <= reply.size(); ++length) {
            const QString text = reply.left(length);
            // A new model has no earlier split to build on, so its result is the reference for the
            // model that has seen all the shorter texts.
            const QList<MessagePart> expected = ChatModel().processMessageContent(text);
            QCOMPARE(streaming.processMessageContent(text), expected);
            // Another message split in between, as other bubbles are.
            if (length % 7 == 0)
                QCOMPARE(streaming.processMessageContent("```x\ny```" + text),
                         ChatModel().processMessageContent("```x\ny```" + text));
        }
        // A text that only shares a beginning with the last one.
        const QString other = reply.left(30) + "changed ```z```";
        // The first 30 characters end with one backtick of the fence that closes the C++ block.
        // Here "changed" follows it, so that block stays open, and a result carried over from the
        // longer reply would be wrong.
        QCOMPARE(streaming.processMessageContent(other), ChatModel().processMessageContent(other));
    }

    // A bubble's repeater keeps the delegates of the rows the parts model leaves alone, so a
    // streamed chunk must touch only the parts it changed.
    void thePartsModelReportsOnlyThePartsThatChanged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QList<int>>("changedRows");
        QTest::addColumn<int>("inserted"); // rows added at the end
        QTest::addColumn<int>("removed");  // rows taken from the end

        // This prefix splits into two parts, the prose at row 0 and the code at row 1, so whatever
        // follows it starts at row 2.
        const QString closed = "Intro\n```cpp\nint a;\n```\n";
        QTest::newRow("more prose changes the last part")
            << closed + "Do" << closed + "Done" << QList<int>{2} << 0 << 0;
        QTest::newRow("an opened fence adds a growing block")
            << closed + "Then" << closed + "Then\n```py\npri" << QList<int>{} << 1 << 0;
        QTest::newRow("the growing block takes the new code")
            << closed + "Then\n```py\npri" << closed + "Then\n```py\nprint()" << QList<int>{3} << 0
            << 0;
        // Two backticks are not yet a fence, so they first show as a line of the code. The third
        // makes them the closing fence and takes that line away again, which changes row 3.
        QTest::newRow("a closing fence ends the block")
            << closed + "Then\n```py\nprint()\n``" << closed + "Then\n```py\nprint()\n```"
            << QList<int>{3} << 0 << 0;
        QTest::newRow("the same text changes nothing")
            << closed + "Done" << closed + "Done" << QList<int>{} << 0 << 0;
        QTest::newRow("a shorter text changes the differing part and drops the rest")
            << closed + "Done" << QString("Intro\n```cpp\nint") << QList<int>{1} << 0 << 1;
        QTest::newRow("a first text fills an empty model")
            << QString() << closed << QList<int>{} << 2 << 0;
    }
    void thePartsModelReportsOnlyThePartsThatChanged()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QList<int>, changedRows);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        const ChatModel splitter;
        MessagePartsModel parts;
        // The first text goes in before the spies exist, so they record the step from before to
        // after and nothing else.
        parts.setParts(splitter.processMessageContent(before));
        const int rowsBefore = parts.rowCount();

        QSignalSpy changes(&parts, &MessagePartsModel::dataChanged);
        QSignalSpy insertions(&parts, &MessagePartsModel::rowsInserted);
        QSignalSpy removals(&parts, &MessagePartsModel::rowsRemoved);
        QSignalSpy resets(&parts, &MessagePartsModel::modelReset);
        QSignalSpy notified(&parts, &MessagePartsModel::partsChanged);
        const QList<MessagePart> expected = splitter.processMessageContent(after);
        parts.setParts(expected);

        QCOMPARE(parts.parts(), expected);
        QList<int> changed;
        // One signal may cover a range of rows. Unfolding the ranges lets the model report
        // neighbouring rows together or one by one.
        for (const QList<QVariant> &change : changes) {
            const int first = change.at(0).toModelIndex().row();
            for (int row = first; row <= change.at(1).toModelIndex().row(); ++row)
                changed.append(row);
        }
        QCOMPARE(changed, changedRows);
        QCOMPARE(insertions.size(), inserted ? 1 : 0);
        if (inserted) {
            // Arguments 1 and 2 of the signal are the first and last new row. Filling an empty
            // model with two parts gives 0 and 1, in one signal. No row of the table both inserts
            // and removes.
            QCOMPARE(insertions.at(0).at(1).toInt(), rowsBefore - removed);
            QCOMPARE(insertions.at(0).at(2).toInt(), rowsBefore + inserted - 1);
        }
        QCOMPARE(removals.size(), removed ? 1 : 0);
        if (removed) {
            QCOMPARE(removals.at(0).at(1).toInt(), rowsBefore - removed);
            QCOMPARE(removals.at(0).at(2).toInt(), rowsBefore - 1);
        }
        // A reset would make a view rebuild all its delegates, which the fine-grained signals are
        // there to avoid.
        QCOMPARE(resets.size(), 0);
        // However many rows change, partsChanged comes once per call, and not at all when the
        // parts are equal.
        QCOMPARE(notified.size(), changed.isEmpty() && !inserted && !removed ? 0 : 1);
        for (int row = 0; row < parts.rowCount(); ++row) {
            const QModelIndex at = parts.index(row);
            QCOMPARE(at.data(MessagePartsModel::Type).value<MessagePart::PartType>(),
                     expected.at(row).type);
            QCOMPARE(at.data(MessagePartsModel::Text).toString(), expected.at(row).text);
            QCOMPARE(at.data(MessagePartsModel::Language).toString(), expected.at(row).language);
        }
        const QHash<int, QByteArray> names{{MessagePartsModel::Type, "type"},
                                           {MessagePartsModel::Text, "text"},
                                           {MessagePartsModel::Language, "language"}};
        QCOMPARE(parts.roleNames(), names);
    }
};

// Supplies main(), which runs the private slots as tests. The class is declared in a source file,
// so its moc output has to be included below, after the class definition.
QTEST_MAIN(tst_ChatModel)

#include "tst_chatmodel.moc"
