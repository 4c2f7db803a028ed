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

Q_DECLARE_METATYPE(QList<Tesselo::Chat::ChatModel::Message>)
Q_DECLARE_METATYPE(QList<Tesselo::Chat::MessagePart>)

namespace QTest {
template<>
char *toString(const MessagePart &part)
{
    const QByteArray text = QByteArray(part.type == MessagePart::Code ? "Code" : "Text") + "("
                            + part.text.toUtf8() + ", " + part.language.toUtf8() + ")";
    return qstrdup(text.constData());
}
} // namespace QTest

namespace {

// A text the model estimates at `tokens` tokens.
QString ofTokens(int tokens, QChar fill = QLatin1Char('x'))
{
    return QString(tokens * 4, fill);
}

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

MessagePart code(const QString &content, const QString &language = {})
{
    return {MessagePart::Code, content, language};
}

} // namespace

class tst_ChatModel : public QObject
{
    Q_OBJECT

private slots:

    void estimatesAQuarterTokenPerCodeUnitRoundedDown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tokens");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("three units") << QString("abc") << 0;
        QTest::newRow("four units") << QString("abcd") << 1;
        QTest::newRow("seven units") << QString("abcdefg") << 1;
        QTest::newRow("eight units") << QString("abcdefgh") << 2;
        QTest::newRow("two emoji: four UTF-16 units") << QString::fromUtf8("😀😀") << 1;
    }
    void estimatesAQuarterTokenPerCodeUnitRoundedDown()
    {
        QFETCH(QString, text);
        QFETCH(int, tokens);
        ChatModel model;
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

        QTest::newRow("same id: one message with the second text")
            << QList<Message>{{ChatModel::Assistant, "He", 0, "r1"},
                              {ChatModel::Assistant, "Hello there", 0, "r1"}}
            << QStringList{"Hello there"} << 2;
        QTest::newRow("empty ids: two messages")
            << QList<Message>{{ChatModel::User, "same", 0, ""}, {ChatModel::User, "same", 0, ""}}
            << QStringList{"same", "same"} << 2;
        QTest::newRow("the id of an earlier message only: appended")
            << QList<Message>{{ChatModel::Assistant, "first", 0, "r1"},
                              {ChatModel::User, "question", 0, ""},
                              {ChatModel::Assistant, "again", 0, "r1"}}
            << QStringList{"first", "question", "again"} << 4;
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
        QCOMPARE(inserted.count(), expected.size());
        QCOMPARE(changed.count(), added.size() - expected.size());
        for (const QList<QVariant> &change : changed) {
            QCOMPARE(change.at(0).toModelIndex().row(), model.rowCount() - 1);
            QCOMPARE(change.at(1).toModelIndex().row(), model.rowCount() - 1);
        }
        QCOMPARE(totals.count(), added.size());
        QCOMPARE(model.getChatHistory().constFirst().role, added.constFirst().role);
        QCOMPARE(model.lastMessageId(), added.constLast().id);
    }

    void theOldestMessagesGoOnceTheTotalPassesTheThreshold_data()
    {
        QTest::addColumn<QList<int>>("tokens");
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<int>("total");

        // The threshold is 1000.
        QTest::newRow("1200 passes it: the first goes")
            << QList<int>{600, 600} << QList<int>{1} << 600;
        QTest::newRow("exactly 1000 keeps both")
            << QList<int>{500, 500} << QList<int>{0, 1} << 1000;
        QTest::newRow("as many go as needed")
            << QList<int>{300, 300, 300, 600} << QList<int>{2, 3} << 900;
        QTest::newRow("one message over it alone empties the model")
            << QList<int>{200, 1001} << QList<int>{} << 0;
    }
    void theOldestMessagesGoOnceTheTotalPassesTheThreshold()
    {
        QFETCH(QList<int>, tokens);
        QFETCH(QList<int>, kept);
        QFETCH(int, total);

        ChatModel model;
        model.setTokensThreshold(1000);
        QStringList all;
        for (int i = 0; i < tokens.size(); ++i) {
            all.append(ofTokens(tokens.at(i), QChar('a' + i)));
            model.addMessage(all.constLast(), ChatModel::User, {});
        }
        QStringList expected;
        for (int index : kept)
            expected.append(all.at(index));
        QCOMPARE(contents(model), expected);
        QCOMPARE(model.totalTokens(), total);
        QCOMPARE(model.rowCount(), int(expected.size()));
    }

    void aLowerThresholdIsAnnouncedAndAppliesAtTheNextMessage()
    {
        ChatModel model;
        model.setTokensThreshold(2000);
        QSignalSpy thresholdChanged(&model, &ChatModel::tokensThresholdChanged);
        model.addMessage(ofTokens(900), ChatModel::User, {});
        model.addMessage(ofTokens(900), ChatModel::Assistant, "r1");

        model.setTokensThreshold(1000);
        model.setTokensThreshold(1000);
        QCOMPARE(thresholdChanged.count(), 1);
        QCOMPARE(model.tokensThreshold(), 1000);
        QCOMPARE(model.rowCount(), 2);

        model.addMessage(ofTokens(50), ChatModel::User, {});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.totalTokens(), 950);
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
        QCOMPARE(names.size(), 3);
        QCOMPARE(names.value(Qt::UserRole), QByteArray("roleType"));
        QCOMPARE(names.value(Qt::UserRole + 1), QByteArray("content"));
        QCOMPARE(names.value(Qt::UserRole + 2), QByteArray("parts"));

        const QVariant role = model.data(model.index(1), Qt::UserRole);
        QCOMPARE(role.metaType(), QMetaType::fromType<ChatModel::ChatRole>());
        QCOMPARE(role.value<ChatModel::ChatRole>(), ChatModel::Assistant);
        QCOMPARE(model.data(model.index(0), Qt::UserRole + 1).toString(), QString("hi"));
        QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(2), Qt::UserRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::UserRole).isValid());
    }

    // The bubbles show each message through its parts model, so it must follow the message: a
    // streamed reply updates it in place and says nothing of the text to the view again, and a
    // message dropped by the limit or by clear takes its parts model with it.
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
        QCOMPARE(partChanges.count(), 1);    // the open block closed
        QCOMPARE(partInsertions.count(), 1); // the prose after it
        QCOMPARE(rowChanges.count(), 1);
        QCOMPARE(rowChanges.at(0).at(2).value<QList<int>>(), QList<int>{ChatModel::Content});

        model.setTokensThreshold(1000);
        model.addMessage(ofTokens(700), ChatModel::User, {}); // 400 + 6 + 700: the question goes
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(partsOf(0), reply);
        QTRY_VERIFY(question.isNull());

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
            << QString("```\ncode```") << QList<MessagePart>{code("code")};
        QTest::newRow("a fence on one line")
            << QString("Use ``` x + 1``` here")
            << QList<MessagePart>{text("Use"), code("x + 1"), text("here")};
        QTest::newRow("prose, block, prose, block, prose")
            << QString("One\n```py\nprint(1)\n```\nTwo\n```\nls -l\n```\nThree")
            << QList<MessagePart>{
                   text("One"), code("print(1)", "py"), text("Two"), code("ls -l"), text("Three")};
        QTest::newRow("blocks back to back: no empty text between")
            << QString("```a\n1\n```\n\n```b\n2\n```")
            << QList<MessagePart>{code("1", "a"), code("2", "b")};
        QTest::newRow("an unclosed fence stays in the text")
            << QString("Start\n```cpp\nint b;")
            << QList<MessagePart>{text("Start\n```cpp\nint b;")};
        QTest::newRow("a closed block, then an unclosed one")
            << QString("```\nx\n```\nthen\n```js\nlet")
            << QList<MessagePart>{code("x"), text("then\n```js\nlet")};
        QTest::newRow("an empty block") << QString("``````") << QList<MessagePart>{code("")};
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
        const QString reply = "Intro ```a```b\n```cpp\nint a;\n```\n``````\nMid ```` x\n```py\n"
                              "print()\n```\n```\nopen\n";
        ChatModel streaming;
        for (qsizetype length = 0; length <= reply.size(); ++length) {
            const QString text = reply.left(length);
            const QList<MessagePart> expected = ChatModel().processMessageContent(text);
            QCOMPARE(streaming.processMessageContent(text), expected);
            // Another message split in between, as other bubbles are.
            if (length % 7 == 0)
                QCOMPARE(streaming.processMessageContent("```x\ny```" + text),
                         ChatModel().processMessageContent("```x\ny```" + text));
        }
        // A text that only shares a beginning with the last one.
        const QString other = reply.left(30) + "changed ```z```";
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

        const QString closed = "Intro\n```cpp\nint a;\n```\n";
        QTest::newRow("more prose changes the last part")
            << closed + "Do" << closed + "Done" << QList<int>{2} << 0 << 0;
        QTest::newRow("an opened fence stays in the last part")
            << closed + "Then" << closed + "Then\n```py\npri" << QList<int>{2} << 0 << 0;
        QTest::newRow("a closing fence splits the last part and adds the block")
            << closed + "Then\n```py\nprint()\n``" << closed + "Then\n```py\nprint()\n```"
            << QList<int>{2} << 1 << 0;
        QTest::newRow("the same text changes nothing")
            << closed + "Done" << closed + "Done" << QList<int>{} << 0 << 0;
        QTest::newRow("a shorter text changes the differing part and drops the rest")
            << closed + "Done" << QString("Intro\n```cpp\nint") << QList<int>{0} << 0 << 2;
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
        for (const QList<QVariant> &change : changes) {
            const int first = change.at(0).toModelIndex().row();
            for (int row = first; row <= change.at(1).toModelIndex().row(); ++row)
                changed.append(row);
        }
        QCOMPARE(changed, changedRows);
        QCOMPARE(insertions.size(), inserted ? 1 : 0);
        if (inserted) {
            QCOMPARE(insertions.at(0).at(1).toInt(), rowsBefore - removed);
            QCOMPARE(insertions.at(0).at(2).toInt(), rowsBefore + inserted - 1);
        }
        QCOMPARE(removals.size(), removed ? 1 : 0);
        if (removed) {
            QCOMPARE(removals.at(0).at(1).toInt(), rowsBefore - removed);
            QCOMPARE(removals.at(0).at(2).toInt(), rowsBefore - 1);
        }
        QCOMPARE(resets.size(), 0);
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

QTEST_MAIN(tst_ChatModel)

#include "tst_chatmodel.moc"
