/*
 * Exercises how a chat conversation is written to disk, read back, named, autosaved and picked
 * through file dialogs. The tests work at two levels: ChatSerializer turns a ChatModel into a JSON
 * file and back, while ChatRootView decides which file a conversation belongs to and when it is
 * written. Tests that need a streamed reply point the chat settings at a local scripted server.
 * Settings and the history folder live in temporary folders, and the fixture puts the shared ones
 * back to known values before each test, so the order of the tests does not matter.
 */
#include "chatviewtesting.h"

#include "ChatView/chatmodel.h"
#include "ChatView/chatrootview.h"
#include "ChatView/chatserializer.h"
#include "llmcore/providersmanager.h"
#include "providers/ollamaprovider.h"
#include "settings/chatassistantsettings.h"
#include "settings/generalsettings.h"
#include "settings/projectsettings.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <coreplugin/host/coresetup.h>
#include <coreplugin/icore.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>

#include <QApplication>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace Tesselo;
using Tesselo::Chat::ChatModel;
using Tesselo::Chat::ChatRootView;
using Tesselo::Chat::ChatSerializer;
using Tesselo::Chat::SerializationResult;
using TestSupport::LogCapture;

namespace {

// Reduces a model to its message texts, in order, so a test can compare a whole conversation with
// one string list and ignore ids, roles and token counts.
QStringList contents(const ChatModel &model)
{
    QStringList result;
    for (const ChatModel::Message &message : model.getChatHistory())
        result.append(message.content);
    return result;
}

// A file that cannot be opened gives an empty array, the same as an empty file. Comparing with
// expected bytes therefore fails cleanly when nothing was written.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so an existing file is replaced. The folder must already exist, because
// QFile does not create one. The result is true only if the file opened and the write accepted
// every byte.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A missing or malformed file gives an empty object rather than an error. Looking up "messages" in
// it then yields an array of size 0, so callers see a failed count and need no check of their own.
QJsonObject jsonOf(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

// Chats go to `server` as a local Ollama.
void chatWith(const TestSupport::TestModelServer &server)
{
    // These are global settings and init() does not reset them, so they outlast the test that set
    // them. Each test that sends a message calls this with its own server before it creates its
    // view.
    auto &general = Settings::generalSettings();
    general.caProvider.setValue("Ollama");
    general.caTemplate.setValue("Ollama Auto Chat");
    general.caUrl.setValue(server.baseUrl());
}

using ChatViewTesting::ollamaLine;

// The timestamp every suggested name ends with.
const QString timestampPattern = QStringLiteral("\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d");

} // namespace

// Qt Test runs the private slots: initTestCase() once, then init() and cleanup() around each test,
// and around each row where a matching _data slot supplies rows. A failed QVERIFY or QCOMPARE
// returns from the slot at once, so whatever must be undone belongs in init() or cleanup() and not
// at the end of a test.
class tst_ChatHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Before any settings are read, so they and the history folder live in this run only.
        Core::Host::setSettingsPath(m_home.path());
        // chatWith() selects the provider and the template by name, so both kinds are registered
        // once here, before a test sends anything.
        LLMCore::ProvidersManager::instance()->registerProvider<Providers::OllamaProvider>();
        Templates::registerTemplates();
    }

    void init()
    {
        QVERIFY(m_files.isValid());
        // The path is derived from the settings path set in initTestCase(), which keeps the
        // recursive removal below inside the temporary home.
        m_historyDir = Core::ICore::userResourcePath("tesselo/chat_history").toString();
        // Many tests count the files in this folder, so each must start without leftovers. The
        // folder itself goes too, which is why some checks accept that it does not exist. m_files
        // is not emptied, so tests sharing it use different file names.
        QDir(m_historyDir).removeRecursively();
        auto &chat = Settings::chatAssistantSettings();
        // Some tests lower the token limit or switch autosave off. Setting both here restores them
        // even when such a test stopped early.
        chat.caTokensThreshold.setValue(8000);
        chat.caAutosave.setValue(true);
    }

    // A project left open would carry its own chat folder into the next test, where the default
    // history folder is expected. Running here, this also happens after a failure.
    void cleanup() { ProjectExplorer::Host::closeAllProjects(); }

    // Pins the file format byte for byte, so that a change of indentation, key names or role
    // numbers is noticed. Chats already on disk depend on all of these.
    void aChatFileIsIndentedJsonWithItsVersionMessagesAndTotal()
    {
        ChatModel model;
        model.addMessage("Hello", ChatModel::User, {});
        model.addMessage("Hi there, friend", ChatModel::Assistant, "{reply-1}");
        const QString path = m_files.filePath("chat.json");

        const SerializationResult result = ChatSerializer::saveToFile(&model, path);
        QVERIFY(result);
        // The keys appear sorted because QJsonObject keeps them so. The token counts follow the
        // text length divided by four and rounded down: "Hello" has 5 characters and gives 1, "Hi
        // there, friend" has 16 and gives 4, and the total is 5.
        QCOMPARE(readAll(path),
                 QByteArray("{\n"
                            "    \"messages\": [\n"
                            "        {\n"
                            "            \"content\": \"Hello\",\n"
                            "            \"id\": \"\",\n"
                            "            \"role\": 1,\n"
                            "            \"tokenCount\": 1\n"
                            "        },\n"
                            "        {\n"
                            "            \"content\": \"Hi there, friend\",\n"
                            "            \"id\": \"{reply-1}\",\n"
                            "            \"role\": 2,\n"
                            "            \"tokenCount\": 4\n"
                            "        }\n"
                            "    ],\n"
                            "    \"totalTokens\": 5,\n"
                            "    \"version\": \"0.1\"\n"
                            "}\n"));

        // Saving to the same path must replace the earlier chat entirely. A model without messages
        // still gives a valid file with an empty array, not a missing key.
        ChatModel empty;
        QVERIFY(ChatSerializer::saveToFile(&empty, path));
        QCOMPARE(jsonOf(path),
                 (QJsonObject{{"version", "0.1"}, {"messages", QJsonArray()}, {"totalTokens", 0}}));
    }

    // The texts hold what an encoding step could damage: a line break, quotes that JSON must
    // escape, and characters outside ASCII.
    void aSavedChatLoadsBackAsItWas()
    {
        ChatModel model;
        model.addMessage("Question\nwith two lines", ChatModel::User, {});
        model.addMessage("Answer with \"quotes\" and ünïcode ✓", ChatModel::Assistant, "{r1}");
        const QString path = m_files.filePath("roundtrip.json");
        QVERIFY(ChatSerializer::saveToFile(&model, path));

        ChatModel loaded;
        QVERIFY(ChatSerializer::loadFromFile(&loaded, path));
        // Compares whole messages and not just their texts, so roles, ids and token estimates have
        // to survive as well.
        QCOMPARE(loaded.getChatHistory(), model.getChatHistory());
        QCOMPARE(loaded.totalTokens(), model.totalTokens());
    }

    // Each row is one reason to refuse a file. An expected error that ends in a space is only a
    // prefix, used where the rest is not pinned down; the other texts must match in full.
    void aFileThatCannotBeLoadedLeavesTheConversation_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at the path
        QTest::addColumn<bool>("folder");        // the path is a folder
        QTest::addColumn<QString>("error");      // %1: the path

        QTest::newRow("no such file")
            << QByteArray() << false
            << "Failed to open file for reading: %1: No such file or directory";
        QTest::newRow("a folder")
            << QByteArray() << true
            << "Failed to open file for reading: %1: file to open is a directory";
        // The text breaks off inside the array. What follows the prefix is the parser's own
        // wording, so it is left open.
        QTest::newRow("not JSON") << QByteArray("{\"version\": \"0.1\", \"messages\": [") << false
                                  << "JSON parse error: ";
        QTest::newRow("another version") << QByteArray(R"({"version": "0.2", "messages": []})")
                                         << false << "Unsupported version: 0.2";
        QTest::newRow("no version")
            << QByteArray(R"({"messages": []})") << false << "Unsupported version: ";
        // The number 0.1 is not the string "0.1". Reading the version must not convert it, or this
        // file would pass.
        QTest::newRow("a version that is not a string")
            << QByteArray(R"({"version": 0.1, "messages": []})") << false
            << "Unsupported version: ";
        // Valid JSON, but the top level is an array. It has no version to read, so it fails at the
        // version check and not at parsing.
        QTest::newRow("an array") << QByteArray("[]") << false << "Unsupported version: ";
        // Messages are counted from 1 in the error. The first one has the valid role 1, so the row
        // also shows that a good start does not leave half a conversation loaded.
        QTest::newRow("a role out of range")
            << QByteArray(R"({"version": "0.1", "messages": [{"role": 1}, {"role": 5}]})") << false
            << "Failed to deserialize chat data: message 2 has an unknown role: 5";
        // The offending value is reported as JSON, so a text keeps its quotes and can be told from
        // a number.
        QTest::newRow("a role as text")
            << QByteArray(R"({"version": "0.1", "messages": [{"role": "user"}]})") << false
            << "Failed to deserialize chat data: message 1 has an unknown role: \"user\"";
        // Truncating 1.5 would give the valid role 1, so the fraction has to be noticed before any
        // conversion to an integer.
        QTest::newRow("a role with a fraction")
            << QByteArray(R"({"version": "0.1", "messages": [{"role": 1.5}]})") << false
            << "Failed to deserialize chat data: message 1 has an unknown role: 1.5";
    }
    // Tries the same bad file twice, first through the serializer and then through the view.
    // Neither may touch the model, and the view must also log the reason, show it and keep its own
    // autosave file.
    void aFileThatCannotBeLoadedLeavesTheConversation()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        QFETCH(QString, error);

        // The row name is part of the path, so the rows cannot find each other's files in the
        // shared folder. For "no such file" neither branch below runs and the path stays unused.
        const QString path
            = m_files.filePath(QString("refused-%1.json").arg(QTest::currentDataTag()));
        if (folder)
            QVERIFY(QDir().mkpath(path));
        else if (!content.isEmpty())
            QVERIFY(writeFile(path, content));

        LogCapture log;
        ChatRootView view;
        view.chatModel()->addMessage("Keep me", ChatModel::User, {});
        // Gives the conversation a file of its own before the failed load. Without it, the last
        // check could not show that the view kept its file and did not take over the refused path.
        view.autosave();
        const QString autosavePath = view.getAutosaveFilePath();
        // Watches from here to the end of the test, so the count of 0 below covers both load
        // attempts.
        QSignalSpy reset(view.chatModel(), &ChatModel::modelReseted);

        const SerializationResult result = ChatSerializer::loadFromFile(view.chatModel(), path);
        QVERIFY(!result);
        // QString::replace() changes the string in place, hence the copy of the expected text. It
        // is needed again for the full comparison.
        QVERIFY2(result.error().startsWith(QString(error).replace("%1", path)),
                 qPrintable(result.error()));
        if (!error.endsWith(' ')) // the whole text is known
            QCOMPARE(result.error(), QString(error).replace("%1", path));

        view.loadHistory(path);
        QVERIFY2(log.contains("Failed to load chat history: " + result.error()),
                 qPrintable(log.all()));
        QCOMPARE(view.statusMessage(), "Failed to load chat history: " + result.error());
        QCOMPARE(contents(*view.chatModel()), QStringList{"Keep me"});
        QCOMPARE(reset.count(), 0);
        // The conversation still autosaves to its own file.
        QCOMPARE(view.getAutosaveFilePath(), autosavePath);
    }

    // The stored counts are deliberately wrong: 9999 in total, and 500 and 7 for single messages.
    // Loading must ignore them and estimate from the text, so that a file cannot carry false
    // totals into the model.
    void loadingEstimatesTokensAgainAndReadsMissingKeysAsEmpty()
    {
        const QString path = m_files.filePath("counts.json");
        // Five entries go in and four messages come out, because the two with id {r1} become one.
        // The bare 7 is not an object, yet it still counts as a message with nothing set.
        QVERIFY(writeFile(path, R"({"version": "0.1", "totalTokens": 9999, "messages": [
            {"role": 1, "content": "12345678", "tokenCount": 500, "id": ""},
            {"role": 2, "content": "part", "tokenCount": 7, "id": "{r1}"},
            {"role": 2, "content": "whole reply", "id": "{r1}"},
            {"content": "no role"},
            7
        ]})"));

        ChatModel model;
        QVERIFY(ChatSerializer::loadFromFile(&model, path));
        const QList<ChatModel::Message> history = model.getChatHistory();
        QCOMPARE(history.size(), 4);
        // Eight characters give 2 tokens, not the stored 500.
        QCOMPARE(history.at(0), (ChatModel::Message{ChatModel::User, "12345678", 2, ""}));
        // Consecutive parts of one reply collapse into the later one.
        QCOMPARE(history.at(1),
                 (ChatModel::Message{ChatModel::Assistant, "whole reply", 2, "{r1}"}));
        // A missing role is read as System and a missing id as empty. The text has 7 characters,
        // which rounds down to 1 token.
        QCOMPARE(history.at(2), (ChatModel::Message{ChatModel::System, "no role", 1, ""}));
        QCOMPARE(history.at(3), (ChatModel::Message{ChatModel::System, "", 0, ""}));
        // The sum of the new estimates, 2 + 2 + 1 + 0. The part that was replaced by the whole
        // reply no longer counts.
        QCOMPARE(model.totalTokens(), 5);
    }

    // The token limit must not drop old messages while a saved chat is loaded. If it did, the next
    // autosave would write the shortened conversation over the full file.
    void loadingAConversationOverTheLimitKeepsItWhole()
    {
        QJsonArray messages;
        for (const char fill : {'a', 'b', 'c'})
            messages.append(QJsonObject{{"role", 1}, {"content", QString(2400, QChar(fill))}});
        const QString path = m_files.filePath("long.json");
        QVERIFY(writeFile(
            path, QJsonDocument(QJsonObject{{"version", "0.1"}, {"messages", messages}}).toJson()));

        // Each message of 2400 characters is estimated at 600 tokens, 1800 together. The limit of
        // 1000 is already passed by the second message, so trimming would show.
        Settings::chatAssistantSettings().caTokensThreshold.setValue(1000);
        ChatRootView view;
        QVERIFY(view.loadHistory(path));
        const QStringList whole{QString(2400, 'a'), QString(2400, 'b'), QString(2400, 'c')};
        QCOMPARE(contents(*view.chatModel()), whole);
        QCOMPARE(view.chatModel()->totalTokens(), 1800);
        // Nor does the next autosave cut its file.
        view.chatModel()->addMessage("A reply", ChatModel::Assistant, "{r}");
        view.autosave();
        QCOMPARE(jsonOf(path).value("messages").toArray().size(), 4);
        Settings::chatAssistantSettings().caTokensThreshold.setValue(8000);
    }

    // The piece is the part before the timestamp, including the underscore that joins the two.
    // Text is limited to 30 code units before that underscore is added.
    void theSuggestedNameIsTheFirstLineMadeSafeAndTheTime_data()
    {
        QTest::addColumn<QString>("firstMessage"); // null: an empty chat
        QTest::addColumn<QString>("piece");

        QTest::newRow("an empty chat: the time alone") << QString() << QString();
        QTest::newRow("the first line only, 28 characters kept")
            << "Explain the loop in main.txt\nand the rest"
            << "Explain_the_loop_in_main_txt_";
        QTest::newRow("cut at 30 after white space is collapsed")
            << "  Why   does\tthis  crash when I run it twice?"
            << "Why_does_this_crash_when_I_run_";
        // Only ASCII letters, digits, hyphens and underscores come through here. The letter ä is
        // replaced like punctuation, one underscore for each character.
        QTest::newRow("every unsafe character replaced") << "C++/Qt: ä? (x*y) <-> z_1"
                                                         << "C___Qt______x_y___-__z_1_";
        // Only white space stands before the line break, so nothing is left of the first line but
        // the joining underscore. The second line is not used as a substitute.
        QTest::newRow("a blank first line") << "   \nsecond"
                                            << "_";
        // The 30th code unit is the first half of an emoji: the cut comes before it.
        QTest::newRow("an emoji cut at 30 does not keep the folder steps")
            << QString::fromUtf8("../../escaped-by-emoji-12345_\U0001F600 rest")
            << "______escaped-by-emoji-12345__";
        // The text before the emoji has 29 code units, and the emoji takes two. Cutting at 30
        // would split it, so the name keeps 29 and adds the joining underscore. The slash and dot
        // must be replaced here just as in a name without an emoji.
        QTest::newRow("an emoji cut at 30 does not keep a slash")
            << QString::fromUtf8("Explain src/main.cpp and why_\U0001F600")
            << "Explain_src_main_cpp_and_why__";
        QTest::newRow("an emoji is one character, one _")
            << QString::fromUtf8("\U0001F600 smile") << "__smile_";
    }
    void theSuggestedNameIsTheFirstLineMadeSafeAndTheTime()
    {
        QFETCH(QString, firstMessage);
        QFETCH(QString, piece);

        ChatRootView view;
        // A null string marks the row with no messages at all, which differs from a chat whose
        // first message is empty.
        if (!firstMessage.isNull()) {
            view.chatModel()->addMessage(firstMessage, ChatModel::User, {});
            view.chatModel()->addMessage("A reply", ChatModel::Assistant, "{r}");
        }
        const QString name = view.getSuggestedFileName();
        // Anchored at both ends, so that extra text before the piece or after the minutes fails
        // the match.
        const QRegularExpression expected('^' + QRegularExpression::escape(piece) + timestampPattern
                                          + '$');
        QVERIFY2(expected.match(name).hasMatch(), qPrintable(name));

        // Written where it belongs: one file right in the history folder, no folder made.
        view.autosave();
        const QDir history(m_historyDir);
        if (firstMessage.isNull()) {
            QVERIFY(history.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
            return;
        }
        // Folders are listed as well as files. A slash left in the name would show up here as a
        // folder instead of the expected single file.
        QCOMPARE(history.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{name + ".json"});
        QCOMPARE(QFileInfo(view.getAutosaveFilePath()).absolutePath(),
                 QFileInfo(m_historyDir).absoluteFilePath());
        // Two levels above the history folder is where "../../escaped..." would land if its steps
        // were kept in the name.
        const QStringList above
            = QDir(m_historyDir + "/../..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY2(above.filter("escaped").isEmpty(), qPrintable(above.join(", ")));
    }

    // Follows one view through two conversations. The first autosave picks a name, later ones
    // write to the same file, and clearing the model ends that link so the next conversation gets
    // a new file.
    void autosaveCreatesAFileThenOverwritesItAndStartsANewOneAfterClear()
    {
        ChatRootView view;
        ChatModel &model = *view.chatModel();

        view.autosave(); // an empty chat is not saved
        QVERIFY(!QDir(m_historyDir).exists()
                || QDir(m_historyDir).entryList(QDir::Files).isEmpty());

        model.addMessage("First question", ChatModel::User, {});
        model.addMessage("First answer", ChatModel::Assistant, "{r1}");
        view.autosave();
        const QStringList files = QDir(m_historyDir).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression("^First_question_" + timestampPattern + "\\.json$")
                     .match(files.constFirst())
                     .hasMatch(),
                 qPrintable(files.constFirst()));
        const QString first = QDir(m_historyDir).filePath(files.constFirst());
        QCOMPARE(view.getAutosaveFilePath(), first);

        model.addMessage("Second question", ChatModel::User, {});
        model.addMessage("Second answer", ChatModel::Assistant, "{r2}");
        view.autosave();
        // The list of files is unchanged while the message count grows to 4, so the second save
        // went over the first file and not beside it.
        QCOMPARE(QDir(m_historyDir).entryList(QDir::Files), files);
        QCOMPARE(jsonOf(first).value("messages").toArray().size(), 4);

        // Clears the model directly and not through the view, so the view has to learn from the
        // model that the conversation has ended.
        model.clear();
        model.addMessage("Another topic", ChatModel::User, {});
        model.addMessage("Sure", ChatModel::Assistant, "{r3}");
        view.autosave();
        QCOMPARE(QDir(m_historyDir).entryList(QDir::Files).size(), 2);
        // The first file still holds its 4 messages. Had the view kept the old path, it would now
        // hold the 2 of the new topic.
        QCOMPARE(jsonOf(first).value("messages").toArray().size(), 4);
        QVERIFY(view.getAutosaveFilePath() != first);
        QCOMPARE(jsonOf(view.getAutosaveFilePath()).value("messages").toArray().size(), 2);
    }

    void autosaveIsOffWhenTheSettingIs()
    {
        Settings::chatAssistantSettings().caAutosave.setValue(false);
        ChatRootView view;
        view.chatModel()->addMessage("Question", ChatModel::User, {});
        view.autosave();
        QVERIFY(!QDir(m_historyDir).exists()
                || QDir(m_historyDir).entryList(QDir::Files).isEmpty());
    }

    void autosaveNeverTakesTheFileOfAnotherConversation()
    {
        // Two conversations with the same first line, autosaved in the same minute. The name
        // holds the minute: should it turn between the two, try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // An attempt given up because the minute changed leaves files behind, and those would
            // shift the numbering expected below.
            QDir(m_historyDir).removeRecursively();
            ChatRootView first;
            ChatRootView second;
            ChatRootView third;
            for (ChatRootView *view : {&first, &second, &third}) {
                // The equal first message makes all three views suggest the same name. The replies
                // contain the address of their view, which differs while all three exist, so each
                // file can be traced to its conversation.
                view->chatModel()->addMessage("Same start", ChatModel::User, {});
                view->chatModel()->addMessage(
                    QString("Reply %1").arg(quintptr(view)), ChatModel::Assistant, "{r}");
            }
            const QString name = first.getSuggestedFileName();
            first.autosave();
            second.autosave();
            third.autosave();
            // The name was read before the first save and again after the last. If both are equal,
            // the three saves fell in the same minute and must have competed for one name.
            if (third.getSuggestedFileName() != name)
                continue;

            const QDir dir(m_historyDir);
            // The first conversation gets the plain name and later ones a number starting at 2:
            // name.json, name-2.json, name-3.json.
            QCOMPARE(first.getAutosaveFilePath(), dir.filePath(name + ".json"));
            QCOMPARE(second.getAutosaveFilePath(), dir.filePath(name + "-2.json"));
            QCOMPARE(third.getAutosaveFilePath(), dir.filePath(name + "-3.json"));
            for (ChatRootView *view : {&first, &second, &third}) {
                QCOMPARE(
                    jsonOf(view->getAutosaveFilePath()).value("messages")[1]["content"].toString(),
                    QString("Reply %1").arg(quintptr(view)));
            }

            // A conversation keeps its own name, even once another one is saved under it.
            second.chatModel()->addMessage("More", ChatModel::User, {});
            // On a further save the view finds its own file already there. It must recognise it as
            // its own and not move on to the next free number; the count of 3 shows that the new
            // message arrived in it.
            second.autosave();
            QCOMPARE(second.getAutosaveFilePath(), dir.filePath(name + "-2.json"));
            QCOMPARE(jsonOf(dir.filePath(name + "-2.json")).value("messages").toArray().size(), 3);
            return;
        }
        QFAIL("the minute changed during every attempt");
    }

    // Save As gives the conversation its new file: autosave follows it there, the old file
    // stays as it was.
    void aLoadedChatAutosavesToItsFileAndSaveAsMovesItToTheNewOne()
    {
        ChatModel source;
        source.addMessage("Old question", ChatModel::User, {});
        const QString loaded = m_files.filePath("loaded.json");
        QVERIFY(ChatSerializer::saveToFile(&source, loaded));

        ChatRootView view;
        QSignalSpy reset(view.chatModel(), &ChatModel::modelReseted);
        // Loading announces itself with one reset and makes the loaded file the conversation's
        // own, so later saves go back to it and not into the history folder.
        view.loadHistory(loaded);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(contents(*view.chatModel()), QStringList{"Old question"});
        QCOMPARE(view.getAutosaveFilePath(), loaded);

        QVERIFY(!view.unsaved());
        view.chatModel()->addMessage("New answer", ChatModel::Assistant, "{r}");
        QVERIFY(view.unsaved());
        view.saveChat(); // its own file, no dialog
        QVERIFY(!view.unsaved());
        QCOMPARE(jsonOf(loaded).value("messages").toArray().size(), 2);

        const QString copy = m_files.filePath("copy.json");
        // At this point both files hold 2 messages. The next autosave tells them apart: the copy
        // grows to 3 and the loaded file stays at 2.
        view.saveHistory(copy);
        QCOMPARE(jsonOf(copy).value("messages").toArray().size(), 2);
        QCOMPARE(view.getAutosaveFilePath(), copy);

        view.chatModel()->addMessage("More", ChatModel::User, {});
        view.autosave();
        QCOMPARE(jsonOf(copy).value("messages").toArray().size(), 3);
        QCOMPARE(jsonOf(loaded).value("messages").toArray().size(), 2);
    }

    // Stop keeps what the view shows: the file gets the question and the reply as far as it
    // came, marked as stopped, and loads back so.
    void aStoppedReplyIsSavedAsShown()
    {
        TestSupport::TestModelServer server;
        // In step mode the server sends a piece only when the test asks for it. That lets the test
        // stop the reply after "Half" and before " more".
        server.enqueue(
            TestSupport::ScriptedReply::stream({ollamaLine("Half"), ollamaLine(" more")}).step());
        chatWith(server);

        ChatRootView view;
        view.sendMessage("Question");
        QVERIFY(server.waitForRequests(1));
        QVERIFY(server.sendPieces(1));
        // The reply arrives through the event loop, so the test waits until the question and the
        // partial answer are both in the model. Cancelling earlier would leave no partial text to
        // save.
        QTRY_COMPARE(view.chatModel()->rowCount(), 2);
        view.cancelRequest();

        const QString path = view.getAutosaveFilePath();
        // The test never calls autosave() here. The file must exist because cancelling wrote it.
        QVERIFY(QFileInfo::exists(path));
        const QJsonArray messages = jsonOf(path).value("messages").toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(1)["content"].toString(), "Half");
        QCOMPARE(messages.at(1)["stopped"].toBool(), true);
        QVERIFY(!view.unsaved());

        ChatRootView reopened;
        QVERIFY(reopened.loadHistory(path));
        QCOMPARE(reopened.chatModel()->getChatHistory(), view.chatModel()->getChatHistory());
    }

    // A reply still streaming belongs to the conversation it was asked in: Clear and Load stop
    // it, so it never lands in the next conversation nor in its file.
    void clearingOrLoadingStopsTheRunningReply_data()
    {
        QTest::addColumn<bool>("load"); // else Clear
        QTest::newRow("Clear") << false;
        QTest::newRow("Load") << true;
    }
    // Sends one of three pieces, switches the conversation while the reply is still open, and then
    // lets the server offer the rest. Nothing of the old reply may appear in the model, in the
    // loaded file or in the history folder.
    void clearingOrLoadingStopsTheRunningReply()
    {
        QFETCH(bool, load);
        TestSupport::TestModelServer server;
        server.enqueue(TestSupport::ScriptedReply::stream(
                           {ollamaLine("Old"), ollamaLine(" reply"), ollamaLine({}, true)})
                           .step());
        chatWith(server);
        ChatModel other;
        other.addMessage("Loaded question", ChatModel::User, {});
        const QString loaded = m_files.filePath("other.json");
        QVERIFY(ChatSerializer::saveToFile(&other, loaded));

        ChatRootView view;
        // Created before the request so that the closing of the connection cannot be missed.
        QSignalSpy closed(&server, &TestSupport::TestModelServer::connectionClosed);
        view.sendMessage("Old question");
        QVERIFY(server.waitForRequests(1));
        QVERIFY(server.sendPieces(1));
        QTRY_COMPARE(view.chatModel()->rowCount(), 2);
        QVERIFY(view.isRequestRunning());

        if (load)
            QVERIFY(view.loadHistory(loaded));
        else
            view.clearChat();
        QVERIFY(!view.isRequestRunning());
        // isRequestRunning() turns false at once, but the server sees the closed connection only
        // after events are processed.
        QTRY_VERIFY(closed.count() >= 1);
        server.sendPieces(2, 200); // what the server would still have said
        // Gives late data time to be delivered. Without this wait the checks below could pass just
        // because nothing had arrived yet.
        QTest::qWait(100);

        QCOMPARE(contents(*view.chatModel()),
                 load ? QStringList{"Loaded question"} : QStringList{});
        QCOMPARE(jsonOf(loaded).value("messages").toArray().size(), 1);
        QVERIFY(QDir(m_historyDir).entryList(QDir::Files).isEmpty());
    }

    void aCompleteReplyIsAutosaved()
    {
        TestSupport::TestModelServer server;
        server.setDefaultReply(
            TestSupport::ScriptedReply::stream({ollamaLine("Pong"), ollamaLine({}, true)}));
        chatWith(server);

        ChatRootView view;
        view.sendMessage("Ping");
        // The test does not save anything itself. It waits for the file that the view writes once
        // the reply is complete.
        QTRY_COMPARE(QDir(m_historyDir).entryList(QDir::Files).size(), 1);
        const QJsonArray messages = jsonOf(view.getAutosaveFilePath()).value("messages").toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(1)["content"].toString(), QString("Pong"));
    }

    // An open project with its own chat path takes over from the default folder, and an empty path
    // there switches autosaving off instead of falling back to the default.
    void theHistoryFolderIsTheStartupProjectsOwn()
    {
        const QString projectDir = m_files.filePath("project");
        QVERIFY(QDir().mkpath(projectDir));
        ProjectExplorer::Project *project
            = ProjectExplorer::Host::openProject(Utils::FilePath::fromString(projectDir));
        QVERIFY(project);
        const QString chats = m_files.filePath("project-chats/deeper");
        Settings::ProjectSettings(project).chatHistoryPath.setValue(chats);

        ChatRootView view;
        QCOMPARE(view.getChatsHistoryDir(), chats);
        // The test makes neither "project-chats" nor "deeper", so asking the view for the folder
        // must create the whole path.
        QVERIFY(QDir(chats).exists());
        view.chatModel()->addMessage("In the project", ChatModel::User, {});
        view.autosave();
        QCOMPARE(QDir(chats).entryList(QDir::Files).size(), 1);

        // No folder configured: nothing is autosaved.
        view.chatModel()->clear();
        // The conversation was cleared first, so it no longer has a file from the earlier save.
        // With the path empty there is no place to choose a new one, and the autosave file path is
        // empty as well.
        Settings::ProjectSettings(project).chatHistoryPath.setValue(QString());
        view.chatModel()->addMessage("Nowhere", ChatModel::User, {});
        QCOMPARE(view.getChatsHistoryDir(), QString());
        QCOMPARE(view.getAutosaveFilePath(), QString());
        view.autosave();
        QCOMPARE(QDir(chats).entryList(QDir::Files).size(), 1);
    }

    void aSaveThatCannotBeDoneReportsWhyAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("target"); // relative to a scratch folder
        QTest::addColumn<QString>("error");  // %1: the target's full path

        // A file stands where a folder of the path should be.
        QTest::newRow("the folder is a file") << "blocker/chat.json"
                                              << "Failed to create directory structure";
        QTest::newRow("the path is a folder") << "folder.json"
                                              << "Failed to open file for writing: %1: ";
    }
    // Checks the serializer's error first and then that the view passes on the same reason, both
    // in its status and in the log.
    void aSaveThatCannotBeDoneReportsWhyAndKeepsTheOldFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, error);

        // A folder for this row alone, removed with the object. Both obstacles are set up for
        // every row, and the target decides which one is hit.
        QTemporaryDir scratch;
        QVERIFY(writeFile(scratch.filePath("blocker"), "not a folder"));
        QVERIFY(QDir().mkpath(scratch.filePath("folder.json")));
        const QString path = scratch.filePath(target);

        LogCapture log;
        ChatRootView view;
        view.chatModel()->addMessage("Unsaved", ChatModel::User, {});
        const SerializationResult result = ChatSerializer::saveToFile(view.chatModel(), path);
        QVERIFY(!result);
        QVERIFY2(result.error().startsWith(QString(error).replace("%1", path)),
                 qPrintable(result.error()));
        view.saveHistory(path);
        // The chat says so where the user looks, with the reason.
        QCOMPARE(view.statusMessage(), "Failed to save chat history: " + result.error());
        QVERIFY2(log.contains("Failed to save chat history: " + result.error()),
                 qPrintable(log.all()));
        // The file and the folder in the way must survive. A save may not clear them aside to make
        // room.
        QCOMPARE(readAll(scratch.filePath("blocker")), QByteArray("not a folder"));
        QVERIFY(QFileInfo(scratch.filePath("folder.json")).isDir());
    }

    void aWriteThatFailsMidwayKeepsTheOldFileWhole_data()
    {
        QTest::addColumn<QString>("content");
        // Past Qt's write buffer the write itself fails; within it only the flush can.
        QTest::newRow("larger than the write buffer") << QString(30000, 'x');
        QTest::newRow("within the write buffer") << QString("A short question");
    }
    // Replaces a good file while the system refuses to let files grow. The old chat has to stay
    // complete, so the new content may take its place only after it has been written in full.
    void aWriteThatFailsMidwayKeepsTheOldFileWhole()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, content);
        ChatModel old;
        old.addMessage("The old conversation", ChatModel::User, {});
        const QString path = m_files.filePath("kept.json");
        QVERIFY(ChatSerializer::saveToFile(&old, path));
        const QByteArray before = readAll(path);

        ChatModel newer;
        // 30000 characters are estimated at 7500 tokens, below the 8000 set in init(), so the
        // model keeps the message and there is enough to write.
        newer.addMessage(content, ChatModel::User, {}); // within the token limit

        // Only the second save runs under the limit; the old file was written before it. Even the
        // short question is over 64 bytes once the JSON around it is added, so both rows must
        // fail.
        const SerializationResult result = TestSupport::withFileSizeLimit(
            64, [&] { return ChatSerializer::saveToFile(&newer, path); });

        QVERIFY(!result);
        // The system's reason, as it gives it.
        QCOMPARE(result.error(),
                 "Failed to write to file: " + QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(readAll(path), before);
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_files.path()).entryList({"kept.json*"}, QDir::Files),
                 QStringList{"kept.json"});
#else
        QSKIP("needs a file size limit");
#endif
    }

    // Opening a dialog returns at once and does not wait for the user, so the test can find the
    // dialog, set it up and accept it from the same function.
    void theDialogsStartInTheHistoryFolderAndSaveOrLoadTheChosenFile()
    {
        ChatRootView view;
        view.chatModel()->addMessage("Dialog question", ChatModel::User, {});

        view.showSaveDialog();
        QFileDialog *dialog = findDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Save Chat History"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // Canonical paths are compared because a temporary folder can be reached through a
        // symbolic link, which would make equal folders look different as text.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(m_historyDir).canonicalPath());
        QCOMPARE(dialog->defaultSuffix(), QString("json"));
        const QString chosen = m_files.filePath("chosen.json");
        dialog->selectFile(chosen);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as the OK button
        // The dialog goes away through the event loop. Waiting for that also keeps findDialog()
        // from returning this old one when the next is opened.
        QTRY_VERIFY(!findDialog());
        QCOMPARE(jsonOf(chosen).value("messages")[0]["content"].toString(),
                 QString("Dialog question"));

        ChatRootView other;
        other.showLoadDialog();
        dialog = findDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Load Chat History"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->selectFile(chosen);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as the OK button
        QTRY_VERIFY(!findDialog());
        QCOMPARE(contents(*other.chatModel()), QStringList{"Dialog question"});

        // A dialog still open goes with its view.
        {
            // The scope destroys the view with its dialog still open. A dialog that outlived it
            // could later act on a view that no longer exists.
            ChatRootView shortLived;
            shortLived.showLoadDialog();
            QVERIFY(findDialog());
        }
        QTRY_VERIFY(!findDialog());
    }

private:
    // Returns the first file dialog among the top-level widgets, or null if there is none. It
    // cannot tell two apart, so a test must wait for one to go before it opens the next.
    static QFileDialog *findDialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto dialog = qobject_cast<QFileDialog *>(widget))
                return dialog;
        }
        return nullptr;
    }

    // Both temporary folders are deleted with the test object, so they last for the whole run and
    // not just for one test.
    QTemporaryDir m_home;
    QTemporaryDir m_files;
    QString m_historyDir;
};

// Supplies main() with a QApplication, which the file dialogs need. The class is declared in a
// source file, so the moc output has to be included after it.
QTEST_MAIN(tst_ChatHistory)

#include "tst_chathistory.moc"
