/*
 * Drives a real chat widget in a shown window and checks what its QML scene displays, what it
 * sends to a scripted model server, and what it writes to files or editors. Tests either put
 * messages straight into the chat model or send a question and let the server's reply come back
 * through the same model. Each test gets a fresh server, widget and warning catcher, while
 * settings are shared by the whole process, so a test that changes one sets it back at its end.
 * Scene and network work finish in later turns of the event loop, so checks that depend on them
 * poll with QTRY or wait for a signal or request.
 */
#include "chatviewtesting.h"

#include "ChatView/chatmodel.h"
#include "ChatView/chatrootview.h"
#include "ChatView/chatserializer.h"
#include "ChatView/chatwidget.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/providersmanager.h"
#include "providers/ollamaprovider.h"
#include "settings/chatassistantsettings.h"
#include "settings/generalsettings.h"
#include "support/filesizelimit.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <coreplugin/editormanager/editormanager.h>
#include <texteditor/texteditor.h>
#include <utils/theme/theme.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QVBoxLayout>
#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include <cerrno>
#include <cstring>

using namespace Tesselo;
using namespace ChatViewTesting;
using Tesselo::Chat::ChatModel;
using Tesselo::Chat::ChatRootView;
using Tesselo::Chat::ChatWidget;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

// A file that cannot be opened reads as empty, just like an empty one, so a comparison of two
// reads proves something only if the file is known to exist. The caller verifies the first save
// for that reason.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots: initTestCase once, then init and cleanup around each test and
// around each row that a slot ending in _data supplies. A helper added among the slots would be
// run as a test too.
class tst_ChatView : public QObject
{
    Q_OBJECT

private slots:
    // Holds what is shared by the whole run. The provider and the templates must be registered
    // before init selects "Ollama" and "Ollama Auto Chat" by name.
    void initTestCase()
    {
        useSoftwareScenes();
        LLMCore::ProvidersManager::instance()->registerProvider<Providers::OllamaProvider>();
        Templates::registerTemplates();
        // The badge texts are compared with this limit, as in "tokens:0/8000", so a test that
        // changes it has to restore 8000.
        Settings::chatAssistantSettings().caTokensThreshold.setValue(8000);
        Settings::chatAssistantSettings().caAutosave.setValue(false);
    }

    // The order matters: the catcher comes first so that it also hears warnings from the loading
    // scene, the server must exist before its URL goes into the settings, and the settings are in
    // place before the widget that works with them.
    void init()
    {
        m_warnings = std::make_unique<QmlWarningCatcher>();
        m_server = std::make_unique<TestModelServer>();
        auto &general = Settings::generalSettings();
        general.caProvider.setValue("Ollama");
        general.caTemplate.setValue("Ollama Auto Chat");
        general.caModel.setValue("test-model");
        // The server is made anew for each test, so its address is set again each time instead of
        // once in initTestCase.
        general.caUrl.setValue(m_server->baseUrl());
        m_widget = std::make_unique<ChatWidget>();
        m_widget->resize(600, 700);
        // Showing the widget is what loads its scene, so the status below can be Ready without a
        // further wait.
        m_widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
        QCOMPARE(m_widget->status(), QQuickWidget::Ready);
        QVERIFY(m_widget->rootView());
    }

    // Runs after a failed test too, so editors left open by an early return do not reach the next
    // one. The widget goes before the server because some tests end with a request still
    // unanswered.
    void cleanup()
    {
        Core::EditorManager::closeAllDocuments(false);
        m_widget.reset();
        m_server.reset();
        // Every test's scene, shown and used, must leave the log free of QML complaints.
        const QStringList warnings = m_warnings->warnings;
        // The list is copied before this because the catcher owns it, and the catcher is released
        // before the check because a failing QVERIFY2 returns at once.
        m_warnings.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void theModuleLoadsFromThePluginCodeWithEveryType()
    {
        ChatRootView *root = m_widget->rootView();
        QVERIFY(root->chatModel());
        QCOMPARE(root->backgroundColor(), Utils::creatorColor(Utils::Theme::BackgroundColorNormal));
        // The names include items that start hidden, such as statusStrip, so this checks that they
        // exist, not that they can be seen. The name doubles as the failure message and tells
        // which one is missing.
        for (const char *name : {"messageList",
                                 "messageInput",
                                 "tokenBadge",
                                 "sendButton",
                                 "stopButton",
                                 "sharingCheck",
                                 "statusStrip"})
            QVERIFY2(findItem(root, name), name);
    }

    void userMessagesAndRepliesShowAsBubblesOfTheirColours()
    {
        ChatRootView *root = m_widget->rootView();
        // A question is added with an empty id and a reply with one of its own. Adding again under
        // a reply's id updates that reply, which the streaming tests rely on.
        root->chatModel()->addMessage("How do I loop?", ChatModel::User, {});
        root->chatModel()->addMessage(
            "Intro\n```cpp\nfor (;;) {}\n```\nDone", ChatModel::Assistant, "{reply}");
        // The scene makes its items after the model has changed, so the count is polled before the
        // list is indexed.
        QTRY_COMPARE(findItems(root, "ChatItem").size(), 2);

        const QList<QQuickItem *> bubbles = findItems(root, "ChatItem");
        QCOMPARE(bubbles[0]->property("color").value<QColor>(), root->userBubbleColor());
        QCOMPARE(bubbles[1]->property("color").value<QColor>(), root->replyBubbleColor());
        // Who speaks heads each bubble.
        QCOMPARE(findItem(bubbles[0], "speakerLabel")->property("text").toString(), "You");
        // A reply is headed by the model name, which init set to "test-model".
        QCOMPARE(findItem(bubbles[1], "speakerLabel")->property("text").toString(), "test-model");
        // Prose, code, prose in the reply's bubble; one prose part in the question's.
        QCOMPARE(findItems(bubbles[0], "TextBlock").size(), 1);
        QCOMPARE(findItems(bubbles[1], "TextBlock").size(), 2);
        const QList<QQuickItem *> code = findItems(bubbles[1], "CodeBlock");
        QCOMPARE(code.size(), 1);
        // The fence lines and the line break before the closing fence are not part of the code, so
        // exactly "for (;;) {}" is left.
        QCOMPARE(code[0]->property("code").toString(), "for (;;) {}");
        QCOMPARE(code[0]->property("language").toString(), "cpp");
        QVERIFY(bubbles[1]->height() > code[0]->height());
    }

    // While a reply streams in, the parts it already closed keep their items (nothing of them is
    // laid out again), an open fence shows at once as a growing code block, and the open last
    // part takes the new text in place.
    void aStreamedChunkUpdatesOnlyTheReplysLastPart()
    {
        ChatModel *model = m_widget->rootView()->chatModel();
        // Each update below passes the whole text so far, not just the new piece. This prefix is
        // the same in all of them, so the two parts it closes have no reason to change.
        const QString closed = "Intro\n```cpp\nint a;\n```\n";
        model->addMessage(closed + "Th", ChatModel::Assistant, "{reply}");
        QQuickItem *bubble = nullptr;
        // The lookup sits inside the macro so that it is repeated until the bubble exists.
        QTRY_VERIFY((bubble = findItem(m_widget->rootView(), "ChatItem")));
        QTRY_COMPARE(findItems(bubble, "TextBlock").size(), 2);
        // QPointer turns null when its item is destroyed. With plain pointers, a rebuilt item that
        // landed at the same address would pass for the old one in the comparisons below.
        const QList<QPointer<QQuickItem>> before{findItems(bubble, "TextBlock").at(0),
                                                 findItem(bubble, "CodeBlock"),
                                                 findItems(bubble, "TextBlock").at(1)};

        // Two things happen in one update: the open prose part grows from "Th" to "Then", and a
        // fence without an end starts a second code block holding "pri".
        model->addMessage(closed + "Then\n```py\npri", ChatModel::Assistant, "{reply}");
        QTRY_COMPARE(findItems(bubble, "CodeBlock").size(), 2);
        QPointer<QQuickItem> growing = findItems(bubble, "CodeBlock").at(1);
        QCOMPARE(growing->property("code").toString(), "pri");
        // The closing fence arrives, and the block found while it was still open must be the one
        // that now reads "print()".
        model->addMessage(closed + "Then\n```py\nprint()\n```", ChatModel::Assistant, "{reply}");
        QTRY_COMPARE(growing->property("code").toString(), "print()");

        const QList<QQuickItem *> texts = findItems(bubble, "TextBlock");
        const QList<QQuickItem *> code = findItems(bubble, "CodeBlock");
        QCOMPARE(texts.size(), 2);
        QCOMPARE(code.size(), 2);
        // These compare item addresses, not contents: equal text in a new item would mean that the
        // part was laid out again.
        QCOMPARE(texts.at(0), before.at(0).data());
        QCOMPARE(code.at(0), before.at(1).data());
        QCOMPARE(texts.at(1), before.at(2).data());
        QCOMPARE(code.at(1), growing.data());
        QCOMPARE(texts.at(0)->property("markdown").toString(), "Intro");
        QCOMPARE(texts.at(1)->property("markdown").toString(), "Then");
        QCOMPARE(code.at(1)->property("language").toString(), "py");
    }

    // Prose is Markdown as Qt's reader renders it; raw HTML and angle brackets stay as typed.
    void proseRendersAsMarkdownAndKeepsHtmlAsText()
    {
        ChatRootView *root = m_widget->rootView();
        root->chatModel()->addMessage(
            "# Title\n\nSome **bold** and `std::vector<int>`, <b>not "
            "bold</b>.\n\n- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |",
            ChatModel::Assistant,
            "{r}");
        QQuickItem *block = nullptr;
        QTRY_VERIFY((block = findItem(root, "TextBlock")));
        // A Qt Quick text item wraps its document in a QQuickTextDocument. The QTextDocument
        // inside it shows the formatting that was really applied, which the plain text cannot.
        auto *document = block->property("textDocument").value<QQuickTextDocument *>();
        QVERIFY(document && document->textDocument());
        QTextDocument *text = document->textDocument();
        const QString plain = text->toPlainText();
        QVERIFY2(plain.contains("std::vector<int>"), qPrintable(plain));
        QVERIFY2(plain.contains("<b>not bold</b>"), qPrintable(plain));
        // Markup that is still readable in the plain text would mean that the Markdown was shown
        // as source.
        QVERIFY2(!plain.contains("**") && !plain.contains("# Title"), qPrintable(plain));
        // The heading is a heading, "bold" is bold, the list a list, the table a table.
        QCOMPARE(text->firstBlock().blockFormat().headingLevel(), 1);
        bool boldFound = false;
        bool listFound = false;
        for (QTextBlock b = text->firstBlock(); b.isValid(); b = b.next()) {
            listFound = listFound || b.textList();
            // A fragment is a run of text in one format, so the bold word stands alone as "bold".
            // The typed "<b>not bold</b>" is never equal to it and cannot satisfy the check by
            // accident.
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.text() == "bold")
                    boldFound = fragment.charFormat().fontWeight() >= QFont::Bold;
            }
        }
        QVERIFY(boldFound);
        QVERIFY(listFound);
        // Any one of three signs of a table is enough: the cursor stands in one, the cells appear
        // separated by a tab, or a table is found among the root frame's children. The last works
        // because a QTextTable is itself a frame.
        QVERIFY(QTextCursor(text).currentTable() || plain.contains("a\tb") || [text] {
            for (QTextFrame *frame : text->rootFrame()->childFrames()) {
                if (qobject_cast<QTextTable *>(frame))
                    return true;
            }
            return false;
        }());
    }

    void theCopyButtonPutsTheBlocksCodeOnTheClipboard()
    {
        ChatRootView *root = m_widget->rootView();
        // Emptied first, so that the text found later can only come from the click.
        QGuiApplication::clipboard()->clear();
        root->chatModel()->addMessage(
            "See:\n```python\nprint('hi')\n```", ChatModel::Assistant, "{r}");
        QQuickItem *button = nullptr;
        // An item has no width until it is laid out, and a click needs its final place, so
        // existence alone is not enough.
        QTRY_VERIFY((button = findItem(root, "copyButton")) && button->width() > 0);

        click(m_widget.get(), button);
        QCOMPARE(QGuiApplication::clipboard()->text(), "print('hi')");
        // The button confirms the copy in its own label, which is checked right after the click
        // without waiting.
        QCOMPARE(button->property("text").toString(), "Copied");
    }

    void returnSendsAndShiftReturnBreaksTheLine()
    {
        // The reply is a stream of one line with text and a last line, without text, that marks
        // the end.
        m_server->setDefaultReply(
            ScriptedReply::stream({ollamaLine("Fine"), ollamaLine({}, true)}));
        ChatRootView *root = m_widget->rootView();
        QQuickItem *input = findItem(root, "messageInput");
        // Keys sent to the widget go to the scene's focus item, so the input has to hold the focus
        // before anything is typed.
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());

        QTest::keyClicks(m_widget.get(), "first");
        QTest::keyClick(m_widget.get(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(m_widget.get(), "second");
        QCOMPARE(input->property("text").toString(), "first\nsecond");
        // Shift+Return has only added a line break: no message has reached the model yet.
        QCOMPARE(root->chatModel()->rowCount(), 0);

        // Sending empties the input and adds the question at once, so both are checked without
        // waiting. The second row is the reply and has to come back from the server, so that one
        // is polled.
        QTest::keyClick(m_widget.get(), Qt::Key_Return);
        QCOMPARE(input->property("text").toString(), QString());
        QCOMPARE(root->chatModel()->rowCount(), 1);
        QCOMPARE(root->chatModel()->getChatHistory().constFirst().content, "first\nsecond");
        QVERIFY(m_server->waitForRequests(1));
        QTRY_COMPARE(root->chatModel()->rowCount(), 2);
    }

    // The badge counts what the next request carries: the system prompt and the messages that
    // fit the limit, never what the conversation keeps beyond it.
    void theBadgeCountsWhatIsSentAgainstTheThreshold()
    {
        auto &chat = Settings::chatAssistantSettings();
        // With the system prompt left out, an empty chat counts 0 and each number below comes from
        // the messages alone.
        chat.useChatSystemPrompt.setValue(false);
        ChatRootView *root = m_widget->rootView();
        QQuickItem *badge = findItem(root, "tokenBadge");
        QCOMPARE(badge->property("text").toString(), "tokens:0/8000");

        // The count works out at four characters a token: 40 characters give 10.
        root->chatModel()->addMessage(QString(40, 'x'), ChatModel::User, {});
        QCOMPARE(badge->property("text").toString(), "tokens:10/8000");
        // The badge must follow a changed limit by itself, with no message added in between.
        chat.caTokensThreshold.setValue(9000);
        QCOMPARE(badge->property("text").toString(), "tokens:10/9000");
        chat.caTokensThreshold.setValue(1000);
        // At four characters a token this reply is 900 and the next question 100, which with the
        // first 10 makes 1010, over the limit of 1000. The badge shows only the newest question's
        // 100: the first question is not counted either, although its 10 would still fit.
        root->chatModel()->addMessage(QString(3600, 'r'), ChatModel::Assistant, "{r}");
        root->chatModel()->addMessage(QString(400, 'q'), ChatModel::User, {});
        QCOMPARE(root->chatModel()->rowCount(), 3);
        QCOMPARE(badge->property("text").toString(), "tokens:100/1000");
        // The 80 characters add 20 tokens, 100 + 20 = 120, and only once the prompt is switched
        // on.
        chat.chatSystemPrompt.setValue(QString(80, 's'));
        chat.useChatSystemPrompt.setValue(true);
        QCOMPARE(badge->property("text").toString(), "tokens:120/1000");

        // Settings outlive the widget, so the limit, the prompt and its switch go back to what the
        // other tests expect.
        chat.caTokensThreshold.setValue(8000);
        chat.useChatSystemPrompt.setValue(false);
        root->clearChat();
        QCOMPARE(badge->property("text").toString(), "tokens:0/8000");
        chat.chatSystemPrompt.setValue(chat.chatSystemPrompt.defaultValue());
        chat.useChatSystemPrompt.setValue(true);
    }

    void aReplyGrowingPastTheViewOfANewChatIsFollowedToItsEnd()
    {
        // A reply that starts short, in a chat whose messages still fit the view, and then
        // grows taller than the view without a message being added.
        ChatRootView *root = m_widget->rootView();
        QQuickItem *list = findItem(root, "messageList");
        root->chatModel()->addMessage("Question", ChatModel::User, {});
        root->chatModel()->addMessage("A short start", ChatModel::Assistant, "{reply}");
        QTRY_COMPARE(findItems(root, "ChatItem").size(), 2);
        // The starting condition: the chat still fits the view, so it has not had to scroll yet.
        QVERIFY(list->property("contentHeight").toReal() < list->height());

        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("Line %1 of the reply").arg(i);
        // The same id makes this an update of the reply, so no row is added. A view that followed
        // only new rows would stay where it is.
        root->chatModel()->addMessage(lines.join('\n'), ChatModel::Assistant, "{reply}");
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
        QTRY_VERIFY(list->property("atYEnd").toBool());
    }

    void aChatAsNarrowAsTheSideBarKeepsItsMessagesAndControlsInView()
    {
        m_widget->resize(300, 700);
        ChatRootView *root = m_widget->rootView();
        root->chatModel()->addMessage(
            "See:\n```cpp\nint x = 0;\n```", ChatModel::Assistant, "{reply}");
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = findItem(root, "copyButton")) && button->width() > 0);
        // The edges below are compared with the root's width, so the resize must have reached the
        // scene first.
        QTRY_COMPARE(root->width(), 300.0);

        // An item's own x is relative to its parent, and these items sit at different depths, so
        // each right edge is mapped into the root's coordinates.
        const auto rightEdge = [root](QQuickItem *item) {
            return item->mapToItem(root, QPointF(item->width(), 0)).x();
        };
        QVERIFY2(findItem(root, "messageList")->width() <= root->width(),
                 qPrintable(QString::number(findItem(root, "messageList")->width())));
        for (QQuickItem *item : {button,
                                 findItem(root, "tokenBadge"),
                                 findItem(root, "stopButton"),
                                 findItem(root, "sharingCheck")})
            QVERIFY2(rightEdge(item) <= root->width(),
                     qPrintable(item->objectName() + ": " + QString::number(rightEdge(item))));
    }

    // The code keeps its lines (no wrapping: a long one scrolls sideways) under a header row
    // that holds the language, Insert at Cursor and Copy, never over the code.
    void aCodeBlockHasAHeaderRowAndScrollsALongLineSideways()
    {
        m_widget->resize(300, 700);
        ChatRootView *root = m_widget->rootView();
        // The line is 70 characters without a space, far wider than a 300 pixel chat, so it has to
        // scroll if it is not wrapped.
        const QString longLine = QString("target_link_libraries(counter") + QString(40, 'x') + ")";
        root->chatModel()->addMessage(
            "```cmake\n" + longLine + "\n```", ChatModel::Assistant, "{reply}");
        QQuickItem *block = nullptr;
        // The list is tested for being empty first because constFirst on an empty list is not
        // allowed.
        QTRY_VERIFY(!findItems(root, "CodeBlock").isEmpty()
                    && (block = findItems(root, "CodeBlock").constFirst())->width() > 0);
        QTRY_VERIFY(block->width() <= 300);

        QQuickItem *header = findItem(block, "codeHeader");
        QQuickItem *language = findItem(block, "languageLabel");
        QQuickItem *copy = findItem(block, "copyButton");
        QQuickItem *insert = findItem(block, "insertButton");
        QQuickItem *view = findItem(block, "codeView");
        QQuickItem *code = findItem(block, "codeText");
        QVERIFY(header && language && copy && insert && view && code);
        QCOMPARE(language->property("text").toString(), "cmake");
        // Header items and code have different parents, so their rectangles are mapped into the
        // block's coordinates before they are compared.
        const auto box = [block](QQuickItem *item) {
            return item->mapRectToItem(block, QRectF(0, 0, item->width(), item->height()));
        };
        // From left to right the header reads language, Insert, Copy. Comparing neighbouring edges
        // shows that none of them overlap even at this narrow width.
        QVERIFY(box(language).right() <= box(insert).left());
        QVERIFY(box(insert).right() <= box(copy).left());
        for (QQuickItem *item : {language, copy, insert})
            QVERIFY2(box(item).bottom() <= box(view).top(), qPrintable(item->objectName()));
        QVERIFY(box(view).right() <= block->width());
        // One line of code stays one line on screen. Together with content wider than the view,
        // this tells scrolling from both wrapping and clipping.
        QCOMPARE(code->property("lineCount").toInt(), 1);
        QVERIFY(view->property("contentWidth").toReal() > view->width());
    }

    void insertAtCursorReplacesTheSelectionAsOneUndoStep()
    {
        const QString path = m_files.filePath("insert.cpp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("int main() { OLD; }\n");
        file.close();
        QVERIFY(Core::EditorManager::openEditor(Utils::FilePath::fromString(path)));
        TextEditor::TextEditorWidget *editor
            = TextEditor::TextEditorWidget::currentTextEditorWidget();
        QVERIFY(editor);
        QTextCursor cursor = editor->textCursor();
        // In "int main() { OLD; }" the O is at position 13 and the semicolon at 16, so the
        // selection is exactly "OLD". textCursor() returns a copy, which is why it is set back on
        // the editor.
        cursor.setPosition(13);
        cursor.setPosition(16, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        QCOMPARE(cursor.selectedText(), "OLD");

        ChatRootView *root = m_widget->rootView();
        root->chatModel()->addMessage(
            "```cpp\nreturn 0;\nint x = 1;\n```", ChatModel::Assistant, "{r}");
        QQuickItem *insert = nullptr;
        QTRY_VERIFY((insert = findItem(root, "insertButton")) && insert->width() > 0);
        click(m_widget.get(), insert);
        // The semicolon after OLD was not selected and stays, so the inserted code, which ends in
        // one of its own, is followed by a second.
        QCOMPARE(editor->toPlainText(), "int main() { return 0;\nint x = 1;; }\n");
        // A single undo must bring OLD back and take both inserted lines away. If the removal and
        // the insertion were separate steps, it would stop halfway.
        editor->document()->undo();
        QCOMPARE(editor->toPlainText(), "int main() { OLD; }\n");
        // The same button is used again below, this time with no editor open.
        Core::EditorManager::closeAllDocuments(false);

        // No editor: the button says so, nothing breaks.
        QVERIFY(!root->insertAtCursor("x"));
        click(m_widget.get(), insert);
        QCOMPARE(insert->property("text").toString(), "No editor open");
    }

    // A failed request: the question stays, the server's reason in full, the URL tried and
    // Check Setup under it; a new question does not send the unanswered one again, and Retry
    // asks it again as the newest question.
    void aFailedRequestShowsItsReasonUnderTheQuestionWithRetry()
    {
        // Long enough that it needs more than one line in a chat 300 pixels wide, which the
        // lineCount check relies on.
        const QByteArray reason = "model 'test-model' not found, try pulling it first; the "
                                  "server has these models: a, b, c, d, e, f, g, h, i, j, k";
        m_server->enqueue(ScriptedReply::json(404, R"({"error":")" + reason + R"("})"));
        m_widget->resize(300, 700);
        ChatRootView *root = m_widget->rootView();
        QQuickItem *box = findItem(root, "requestErrorBox");
        QVERIFY(!box->isVisible());

        // The error arrives after the server's reply, so the test waits for this signal, and the
        // same spy serves for the second failure further down.
        QSignalSpy changed(root, &ChatRootView::requestErrorChanged);
        root->sendMessage("hello");
        QVERIFY(changed.wait());
        QTRY_VERIFY(box->isVisible() && box->height() > 0);
        // Only the question is in the model: the failure is shown beside the conversation, not
        // added to it as a reply.
        QCOMPARE(root->chatModel()->rowCount(), 1);
        QQuickItem *text = findItem(root, "requestErrorText");
        QVERIFY2(text->property("text").toString().contains(QString::fromUtf8(reason)),
                 qPrintable(text->property("text").toString()));
        QVERIFY(text->property("lineCount").toInt() > 1); // wrapped, never elided
        QVERIFY(text->property("truncated").toBool() == false);
        QCOMPARE(findItem(root, "requestErrorUrl")->property("text").toString(),
                 "Tried: " + m_server->baseUrl() + "/api/chat");
        QVERIFY(findItem(root, "checkSetupLink")->isVisible());
        QVERIFY(findItem(root, "retryLink")->isVisible());
        // Under the question.
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = findItem(root, "ChatItem")) && bubble->height() > 0);
        // Both positions are mapped into the root because the box and the bubble may have
        // different parents. The box's top must not lie above the bubble's bottom edge.
        QVERIFY(box->mapToItem(root, QPointF(0, 0)).y()
                >= bubble->mapToItem(root, QPointF(0, bubble->height())).y());

        // Retry: the same question, once.
        m_server->enqueue(ScriptedReply::stream({ollamaLine("Hi there"), ollamaLine({}, true)}));
        QQuickItem *retry = findItem(root, "retryLink");
        root->retry();
        QVERIFY(m_server->waitForRequests(2));
        // Two rows are the question and its reply. A retry that added the question again would
        // make three.
        QTRY_COMPARE(root->chatModel()->rowCount(), 2);
        QVERIFY(!box->isVisible());
        Q_UNUSED(retry)
        const QJsonArray retried = m_server->lastRequest().json().value("messages").toArray();
        // The request carries the system entry first and the question after it, so the question is
        // at index 1.
        QCOMPARE(retried.size(), 2);
        QCOMPARE(retried.at(1)["content"].toString(), "hello");

        // A question that fails, then another: the first is not sent again before it.
        m_server->enqueue(ScriptedReply::json(500, R"({"error":"down"})"));
        root->sendMessage("second");
        QVERIFY(changed.wait());
        // A reply that never comes keeps this request open, so nothing that follows from an answer
        // can change what is checked below.
        m_server->enqueue(ScriptedReply::never());
        root->sendMessage("third");
        // The four requests are "hello", its retry, "second" and "third", so the last one is the
        // request for "third".
        QVERIFY(m_server->waitForRequests(4));
        QStringList users;
        for (const QJsonValue &message :
             m_server->lastRequest().json().value("messages").toArray()) {
            if (message["role"] == "user")
                users << message["content"].toString();
        }
        // "hello" was answered by the retry and belongs to the history. "second" never got a reply
        // and is left out.
        QCOMPARE(users, (QStringList{"hello", "third"}));
        // The rows are "hello", "Hi there", "second" and "third".
        QCOMPARE(root->chatModel()->rowCount(), 4); // kept in the view all the same
    }

    // Save with the disk full: the status line says why, in the system's words, and the file
    // that was there stays whole. The chat is far smaller than Qt's write buffer, so nothing
    // fails before the last flush.
    void aSaveOntoAFullDiskSaysWhyAndKeepsTheOldFile()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir files;
        const QString path = files.filePath("chat.json");
        // A model of its own writes the old file, so the widget's chat holds different text and an
        // overwrite would show in the bytes.
        ChatModel old;
        old.addMessage("The old conversation", ChatModel::User, {});
        QVERIFY(Chat::ChatSerializer::saveToFile(&old, path));
        const QByteArray before = readAll(path);

        ChatRootView *root = m_widget->rootView();
        root->chatModel()->addMessage("A new question", ChatModel::User, {});
        QQuickItem *strip = findItem(root, "statusStrip");
        QQuickItem *text = findItem(root, "statusText");
        QVERIFY(!strip->isVisible());

        // The limit stands in for a full disk: no file may grow past 64 bytes while the lambda
        // runs, and the chat needs more than that.
        TestSupport::withFileSizeLimit(64, [&] { root->saveHistory(path); });

        QTRY_VERIFY(strip->isVisible());
        const QString shown = text->property("text").toString();
        // Writing past a file size limit fails with EFBIG, so that is the system's message
        // expected here.
        QCOMPARE(shown,
                 "Failed to save chat history: Failed to write to file: "
                     + QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(!shown.contains("Unknown error"));
        // The old bytes survive only if the new chat does not go into the existing file directly.
        QCOMPARE(readAll(path), before);
        // A partly written file left beside the chat would show up in this listing.
        QCOMPARE(QDir(files.path()).entryList(QDir::Files), QStringList{"chat.json"});
#else
        QSKIP("needs a file size limit");
#endif
    }

    void aLoadThatFailsSaysWhyAndKeepsTheConversation()
    {
        QTemporaryDir files;
        const QString path = files.filePath("broken.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // This is well-formed JSON with a message list, so the load fails on the version and not
        // on parsing.
        file.write(R"({"version":"0.2","messages":[]})");
        file.close();

        ChatRootView *root = m_widget->rootView();
        root->chatModel()->addMessage("Kept", ChatModel::User, {});
        root->loadHistory(path);
        QTRY_VERIFY(findItem(root, "statusStrip")->isVisible());
        QCOMPARE(root->statusMessage(), "Failed to load chat history: Unsupported version: 0.2");
        // The message added before the load is still there, so the version has to be checked
        // before the model is emptied.
        QCOMPARE(root->chatModel()->rowCount(), 1);
    }

    // In a long conversation the failure under the last question scrolls into view with it.
    void aFailureUnderALongConversationIsScrolledIntoView()
    {
        ChatRootView *root = m_widget->rootView();
        for (int i = 0; i < 15; ++i) {
            // Fifteen rounds make 30 messages. The replies get different ids, {r0} to {r14},
            // because a repeated id would update one reply instead of adding another.
            root->chatModel()->addMessage(
                QStringLiteral("Question %1").arg(i), ChatModel::User, {});
            root->chatModel()->addMessage(
                QStringLiteral("Reply %1\n\nwith a second paragraph").arg(i),
                ChatModel::Assistant,
                QStringLiteral("{r%1}").arg(i));
        }
        QQuickItem *list = findItem(root, "messageList");
        // The conversation must be taller than the view first, or the box would be visible without
        // any scrolling.
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
        m_server->enqueue(ScriptedReply::json(500, R"({"error":"down"})"));
        QSignalSpy changed(root, &ChatRootView::requestErrorChanged);
        root->sendMessage("The last question");
        QVERIFY(changed.wait());
        QQuickItem *box = findItem(root, "requestErrorBox");
        // The bottom edge is measured in the list's own coordinates, where 0 is the top of the
        // view and its height the bottom. The lambda measures afresh each time the check is
        // repeated, as the list may still be scrolling.
        const auto boxBottomInList = [&] {
            return box->mapToItem(list, QPointF(0, box->height())).y();
        };
        // The half pixel allows for rounding in the layout. The lower bound rules out a box
        // scrolled away above the view.
        QTRY_VERIFY2(box->isVisible() && boxBottomInList() <= list->height() + 0.5
                         && boxBottomInList() > 0,
                     qPrintable(QString::number(boxBottomInList())));
    }

    // The status line tells why a file could not be written; it wraps, and can be dismissed.
    void aFailedSaveShowsInTheStatusLineUntilDismissed()
    {
        ChatRootView *root = m_widget->rootView();
        QQuickItem *strip = findItem(root, "statusStrip");
        QVERIFY(!strip->isVisible());
        root->chatModel()->addMessage("Keep me", ChatModel::User, {});
        // A folder cannot be made inside a file, whoever runs the test.
        const QString blocked = m_files.filePath("a-file");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The path treats an existing file as a folder, so making the directory fails before any
        // chat is written.
        QVERIFY(!root->saveHistory(blocked + "/chat.json"));
        // The click below needs the strip laid out, not only marked visible.
        QTRY_VERIFY(strip->isVisible() && strip->height() > 0);
        QVERIFY2(root->statusMessage().contains("Failed to create directory structure"),
                 qPrintable(root->statusMessage()));
        // A failed save must not count as one: the chat still reports that it has changes to save.
        QVERIFY(root->unsaved());

        click(m_widget.get(), findItem(root, "statusDismiss"));
        QVERIFY(!strip->isVisible());
    }

    // Opening a chat puts the keyboard in its input: typing at once is not lost.
    // Qt makes a window's native window anew for its first Qt Quick widget, and keys typed
    // before that are lost with the old one. So a chat widget is put into its place before its
    // scene loads: the scene comes when the widget is first shown, or asked for, and keys typed
    // while it loads wait for the new window.
    void aChatLoadsItsSceneOnlyOnceShownOrAskedFor()
    {
        QWidget window;
        auto layout = new QVBoxLayout(&window);
        window.resize(500, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto chat = new ChatWidget(nullptr, QString());
        // Null means that no QML source has been set yet.
        QCOMPARE(chat->status(), QQuickWidget::Null);
        // The layout gives the chat to the window, which then owns and deletes it. Qt shows a
        // widget added to a visible parent only from the event loop, so nothing may process events
        // before the next check.
        layout->addWidget(chat);
        QCOMPARE(chat->status(), QQuickWidget::Null);
        QVERIFY(!chat->rootObject());
        chat->show();
        // Checked without waiting: the scene is complete by the time show() returns.
        QCOMPARE(chat->status(), QQuickWidget::Ready);
        QTRY_VERIFY(findItem(chat->rootView(), "messageInput")->hasActiveFocus());

        // Asked for, a chat never shown loads its scene there and then.
        ChatWidget hidden;
        QVERIFY(hidden.rootView());
        QCOMPARE(hidden.status(), QQuickWidget::Ready);
    }

    void aShownChatTakesTheKeyboardInItsInput()
    {
        ChatRootView *root = m_widget->rootView();
        QQuickItem *input = findItem(root, "messageInput");
        // Hiding the chat and activating another window takes the keyboard away for certain, so
        // the focus found later is newly given.
        m_widget->hide();
        QWidget other;
        auto *field = new QLineEdit(&other);
        other.show();
        field->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Either condition will do, because a scene can remember its focus item while the widget
        // around it no longer has the keyboard.
        QVERIFY(!input->hasActiveFocus() || !m_widget->hasFocus());

        m_widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
        // Two levels of focus are needed for keys to arrive: the widget within its window, then
        // the input within the scene.
        QTRY_VERIFY(m_widget->hasFocus());
        QTRY_VERIFY(input->hasActiveFocus());
        // No click comes before the typing, so each letter depends on the focus that showing the
        // chat has given.
        QTest::keyClicks(m_widget.get(), "typed at once");
        QCOMPARE(input->property("text").toString(), "typed at once");
    }

    // While a request runs: a thinking row until the first text, Send off and Stop on; a
    // stopped reply says so; an empty input sends nothing.
    void whileARequestRunsSendIsOffAndTheReplyShowsThinkingThenStopped()
    {
        // In step mode the server holds the pieces back until sendPieces releases them, so the
        // test decides how long the reply stays without text.
        m_server->enqueue(ScriptedReply::stream(
                              {ollamaLine("Partial"), ollamaLine(" more"), ollamaLine({}, true)})
                              .step());
        ChatRootView *root = m_widget->rootView();
        QQuickItem *input = findItem(root, "messageInput");
        QQuickItem *send = findItem(root, "sendButton");
        QQuickItem *stop = findItem(root, "stopButton");
        QQuickItem *thinking = findItem(root, "thinkingRow");
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());
        // Send is on even while the input is empty. Blank text is refused when it is sent, not by
        // disabling the button.
        QVERIFY(send->isEnabled());
        QVERIFY(!stop->isEnabled());

        // Blank: nothing happens.
        QTest::keyClicks(m_widget.get(), "   ");
        QTest::keyClick(m_widget.get(), Qt::Key_Return);
        QCOMPARE(root->chatModel()->rowCount(), 0);
        QCOMPARE(m_server->requestCount(), 0);
        // The refused blanks are still in the input and would otherwise stand in front of the next
        // question.
        input->setProperty("text", QString());

        QTest::keyClicks(m_widget.get(), "Tell me");
        QTest::keyClick(m_widget.get(), Qt::Key_Return);
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(root->isRequestRunning());
        // The request has reached the server but no piece has been released, so this state lasts
        // until the test ends it.
        QTRY_VERIFY(thinking->isVisible());
        QVERIFY(!send->isEnabled());
        QVERIFY(stop->isEnabled());
        // Return while it runs keeps what is typed and sends nothing.
        QTest::keyClicks(m_widget.get(), "next");
        QTest::keyClick(m_widget.get(), Qt::Key_Return);
        QCOMPARE(input->property("text").toString(), "next");
        QCOMPARE(m_server->requestCount(), 1);

        // Only "Partial" is released. The first text adds the reply as the second row and takes
        // the thinking row away.
        QVERIFY(m_server->sendPieces(1));
        QTRY_COMPARE(root->chatModel()->rowCount(), 2);
        QTRY_VERIFY(!thinking->isVisible());
        // Stopped with " more" and the closing line still held back, so the reply cannot have
        // finished by itself.
        click(m_widget.get(), stop);
        QVERIFY(!root->isRequestRunning());
        QTRY_VERIFY(send->isEnabled());
        QVERIFY(!stop->isEnabled());
        QTRY_COMPARE(findItems(root, "ChatItem").size(), 2);
        const QList<QQuickItem *> bubbles = findItems(root, "ChatItem");
        QCOMPARE(findItem(bubbles.at(1), "speakerLabel")->property("text").toString(),
                 "test-model");
        QTRY_VERIFY(findItem(bubbles.at(1), "stoppedLabel")->isVisible());
        QVERIFY(!findItem(bubbles.at(0), "stoppedLabel")->isVisible());
        // The mark is kept with the message in the model, so it is more than a label in the scene.
        QVERIFY(root->chatModel()->getChatHistory().at(1).stopped);
    }

    // The last reply can be generated again, and the last question edited and asked again: the
    // old reply goes, the new one takes its place.
    void regenerateAndEditReplaceTheLastReply()
    {
        m_server->enqueue(ScriptedReply::stream({ollamaLine("One"), ollamaLine({}, true)}));
        ChatRootView *root = m_widget->rootView();
        QSignalSpy running(root, &ChatRootView::requestRunningChanged);
        root->sendMessage("Question");
        QTRY_COMPARE(root->chatModel()->rowCount(), 2);
        // Regenerate and edit act on a finished exchange, so each step waits for the running
        // request to end.
        QTRY_VERIFY(!root->isRequestRunning());

        m_server->enqueue(ScriptedReply::stream({ollamaLine("Two"), ollamaLine({}, true)}));
        QQuickItem *regenerate = nullptr;
        // Buttons move with the list while it scrolls, and a click aimed at an old position would
        // miss. The test waits for the end of the list and then gives the layout a little longer
        // to settle.
        QTRY_VERIFY(findItem(root, "messageList")->property("atYEnd").toBool());
        QTest::qWait(50);
        // The reply's item is looked up anew on each try, since the list can still change its
        // items.
        QTRY_VERIFY(
            (regenerate = findItem(findItems(root, "ChatItem").constLast(), "regenerateButton"))
            && regenerate->isVisible());
        click(m_widget.get(), regenerate);
        QVERIFY(m_server->waitForRequests(2));
        QTRY_COMPARE(root->chatModel()->getChatHistory().constLast().content, "Two");
        QCOMPARE(root->chatModel()->rowCount(), 2);
        // The two entries are the system prompt and the question, so the old reply "One" is not
        // sent back to the model.
        QCOMPARE(m_server->lastRequest().json().value("messages").toArray().size(), 2);
        QTRY_VERIFY(!root->isRequestRunning());

        m_server->enqueue(ScriptedReply::stream({ollamaLine("Three"), ollamaLine({}, true)}));
        QQuickItem *edit = nullptr;
        QTRY_VERIFY((edit = findItem(findItems(root, "ChatItem").constFirst(), "editButton"))
                    && edit->isVisible());
        // The list has followed the reply to its end before the user reaches for the button.
        QTRY_VERIFY(findItem(root, "messageList")->property("atYEnd").toBool());
        QTest::qWait(50);
        click(m_widget.get(), edit);
        QQuickItem *input = findItem(root, "messageInput");
        QTRY_COMPARE(input->property("text").toString(), "Question");
        QTRY_VERIFY(input->hasActiveFocus());
        // The text is added behind "Question", so the edit also has to leave the cursor at the end
        // of the input.
        QTest::keyClicks(m_widget.get(), ", edited");
        QTest::keyClick(m_widget.get(), Qt::Key_Return);
        QVERIFY(m_server->waitForRequests(3));
        QTRY_COMPARE(root->chatModel()->getChatHistory().constLast().content, "Three");
        // Still one question and one reply: the edited question replaces the old one together with
        // the reply that followed it.
        QCOMPARE(root->chatModel()->rowCount(), 2);
        QCOMPARE(root->chatModel()->getChatHistory().constFirst().content, "Question, edited");
    }

    // Other open documents and the selection attach to the next question as removable chips,
    // counted in the badge and sent in the system entry.
    void attachedDocumentsAndTheSelectionGoWithTheNextQuestion()
    {
        // Without the system prompt the badge starts at 0, and the system entry is there for the
        // attachments alone.
        Settings::chatAssistantSettings().useChatSystemPrompt.setValue(false);
        // Returns the file's path, or an empty string when it could not be written in full. The
        // file is closed when the lambda returns, so the editor opens the finished contents.
        const auto write = [this](const QString &name, const QByteArray &content) {
            const QString path = m_files.filePath(name);
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
                       ? path
                       : QString();
        };
        // The 400 characters alone come to about 100 tokens, which the lower bound on withAll
        // further down is based on.
        const QString other = write("other.h", QByteArray(400, 'o') + "\n");
        const QString current = write("current.cpp", "alpha beta gamma\n");
        QVERIFY(Core::EditorManager::openEditor(Utils::FilePath::fromString(other)));
        // Opened last, so this is the current document. The list of attachable documents then
        // holds only other.h.
        QVERIFY(Core::EditorManager::openEditor(Utils::FilePath::fromString(current)));
        TextEditor::TextEditorWidget *editor
            = TextEditor::TextEditorWidget::currentTextEditorWidget();
        QTextCursor cursor = editor->textCursor();
        // In "alpha beta gamma" positions 6 to 10 cover "beta".
        cursor.setPosition(6);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);

        ChatRootView *root = m_widget->rootView();
        // With sharing off the current file adds nothing to the count, which therefore starts at
        // 0.
        root->setSharing(false);
        const QVariantList documents = root->attachableDocuments();
        QCOMPARE(documents.size(), 1);
        QCOMPARE(documents.at(0).toMap().value("label").toString(), "other.h");
        QVERIFY(root->canAttachSelection());
        QQuickItem *badge = findItem(root, "tokenBadge");
        QCOMPARE(badge->property("text").toString(), "tokens:0/8000");

        root->attachDocument(other);
        root->attachSelection();
        // Attaching the same selection again makes a second chip, which gives three with the
        // document.
        root->attachSelection();
        QTRY_COMPARE(findItems(root, "attachmentChip").size(), 3);
        const int withAll = root->tokensSent();
        QVERIFY2(withAll > 100, qPrintable(QString::number(withAll)));
        // Index 2 is the repeated selection, so the document and one copy of "beta" stay for the
        // request.
        click(m_widget.get(), findItems(root, "removeAttachment").at(2));
        QTRY_COMPARE(findItems(root, "attachmentChip").size(), 2);
        QVERIFY(root->tokensSent() < withAll);

        m_server->enqueue(ScriptedReply::never());
        root->sendMessage("What is this?");
        QVERIFY(m_server->waitForRequests(1));
        const QString system = m_server->lastRequest()
                                   .json()
                                   .value("messages")
                                   .toArray()
                                   .at(0)["content"]
                                   .toString();
        QVERIFY2(system.contains("Attached file: " + other) && system.contains(QString(400, 'o')),
                 qPrintable(system.left(200)));
        QVERIFY2(system.contains("Selected text from current.cpp:\nbeta"), qPrintable(system));
        // Attachments belong to one question: sending it clears them, and their chips go as well.
        QCOMPARE(root->attachments().size(), 0);
        QTRY_COMPARE(findItems(root, "attachmentChip").size(), 0);
        Core::EditorManager::closeAllDocuments(false);
        Settings::chatAssistantSettings().useChatSystemPrompt.setValue(true);
    }

    // In both themes the user's bubbles and the replies' are told apart at a glance.
    void theTwoBubblesDifferClearlyInEitherTheme_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::newRow("light") << QColor(Qt::white);
        QTest::newRow("light grey") << QColor(240, 240, 240);
        QTest::newRow("dark") << QColor(0x2e, 0x2f, 0x30);
        QTest::newRow("black") << QColor(Qt::black);
    }
    void theTwoBubblesDifferClearlyInEitherTheme()
    {
        QFETCH(QColor, background);
        // A static function of the background alone, so each row can try a colour without changing
        // the theme.
        const auto [user, reply] = ChatRootView::bubbleColorsFor(background);
        // Adds up the differences of the three channels, from 0 for equal colours to 765 between
        // black and white. White and the light grey row, for example, are 15 * 3 = 45 apart.
        const auto distance = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                   + std::abs(a.blue() - b.blue());
        };
        QVERIFY2(distance(user, reply) >= 60, qPrintable(QString::number(distance(user, reply))));
        // Replies may lie closer to the background than the user's bubbles, hence 20 here and 60
        // below.
        QVERIFY2(distance(reply, background) >= 20,
                 qPrintable(QString::number(distance(reply, background))));
        QVERIFY2(distance(user, background) >= 60,
                 qPrintable(QString::number(distance(user, background))));
    }

    void colorsFollowTheBackground_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("primary");
        QTest::addColumn<double>("secondary");
        QTest::addColumn<double>("code");
        QTest::addColumn<bool>("grey");

        // Lightness moves away from the nearer extreme; saturation 0 stays grey.
        QTest::newRow("grey") << QColor(128, 128, 128) << 0.502 / 1.1 << 0.502 / 1.2 << 0.502 / 1.05
                              << true;
        // Black has lightness 0, and scaling leaves it at 0, so the three colours are the same
        // here.
        QTest::newRow("black") << QColor(Qt::black) << 0.0 << 0.0 << 0.0 << true;
        QTest::newRow("white") << QColor(Qt::white) << 1 / 1.1 << 1 / 1.2 << 1 / 1.05 << true;
        // Lightness 51 of 255 is 0.2. The expected values are 1.4, 1.2 and 1.1 times that,
        // brighter because the background is dark.
        QTest::newRow("dark blue")
            << QColor::fromHsl(210, 120, 51) << 0.28 << 0.24 << 0.22 << false;
    }

    void colorsFollowTheBackground()
    {
        QFETCH(QColor, background);
        QFETCH(double, primary);
        QFETCH(double, secondary);
        QFETCH(double, code);
        QFETCH(bool, grey);

        const ChatRootView::GeneratedColors colors = ChatRootView::colorsFor(background);
        // Slightly more than one step of an 8-bit channel, 1 / 255 or about 0.0039, and well below
        // the 0.02 between the closest values expected for dark blue.
        const double tolerance = 0.005;
        QVERIFY2(qAbs(colors.primary.lightnessF() - primary) < tolerance,
                 qPrintable(QString::number(colors.primary.lightnessF())));
        QVERIFY2(qAbs(colors.secondary.lightnessF() - secondary) < tolerance,
                 qPrintable(QString::number(colors.secondary.lightnessF())));
        QVERIFY2(qAbs(colors.code.lightnessF() - code) < tolerance,
                 qPrintable(QString::number(colors.code.lightnessF())));
        for (const QColor &color : {colors.primary, colors.secondary, colors.code}) {
            // Works both ways: a grey background must give greys, and a coloured one must not lose
            // its colour.
            QCOMPARE(color.hslSaturation() == 0, grey);
            if (grey)
                QVERIFY(color.red() == color.green() && color.green() == color.blue());
        }
        // Greys are left out because QColor reports hue -1 for a colour without one, which leaves
        // nothing to compare.
        if (!grey) {
            // On a dark background the primary hue turns forward, the secondary back.
            QVERIFY(colors.primary.hslHue() > background.hslHue());
            QVERIFY(colors.secondary.hslHue() < background.hslHue());
        }
    }

private:
    // One folder for the whole run, deleted with the test object. Files stay there from test to
    // test, so each test needs names of its own.
    QTemporaryDir m_files;
    // Made first in init and released last in cleanup, so it covers the widget's whole life,
    // including its destruction.
    std::unique_ptr<QmlWarningCatcher> m_warnings;
    // Must outlive the widget, whose requests go to it. Members are destroyed in reverse order of
    // declaration, which keeps this true even without cleanup.
    std::unique_ptr<TestModelServer> m_server;
    std::unique_ptr<ChatWidget> m_widget;
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included below for the slots to be found.
QTEST_MAIN(tst_ChatView)
#include "tst_chatview.moc"
