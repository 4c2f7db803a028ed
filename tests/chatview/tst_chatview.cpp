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

#include <utils/theme/theme.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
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

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_ChatView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useSoftwareScenes();
        LLMCore::ProvidersManager::instance()->registerProvider<Providers::OllamaProvider>();
        Templates::registerTemplates();
        Settings::chatAssistantSettings().caTokensThreshold.setValue(8000);
        Settings::chatAssistantSettings().caAutosave.setValue(false);
    }

    void init()
    {
        m_warnings = std::make_unique<QmlWarningCatcher>();
        m_server = std::make_unique<TestModelServer>();
        auto &general = Settings::generalSettings();
        general.caProvider.setValue("Ollama");
        general.caTemplate.setValue("Ollama Auto Chat");
        general.caModel.setValue("test-model");
        general.caUrl.setValue(m_server->baseUrl());
        m_widget = std::make_unique<ChatWidget>();
        m_widget->resize(600, 700);
        m_widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
        QCOMPARE(m_widget->status(), QQuickWidget::Ready);
        QVERIFY(m_widget->rootView());
    }

    void cleanup()
    {
        m_widget.reset();
        m_server.reset();
        // Every test's scene, shown and used, must leave the log free of QML complaints.
        const QStringList warnings = m_warnings->warnings;
        m_warnings.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void theModuleLoadsFromThePluginCodeWithEveryType()
    {
        ChatRootView *root = m_widget->rootView();
        QVERIFY(root->chatModel());
        QCOMPARE(root->backgroundColor(), Utils::creatorColor(Utils::Theme::BackgroundColorNormal));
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
        root->chatModel()->addMessage("How do I loop?", ChatModel::User, {});
        root->chatModel()->addMessage(
            "Intro\n```cpp\nfor (;;) {}\n```\nDone", ChatModel::Assistant, "{reply}");
        QTRY_COMPARE(findItems(root, "ChatItem").size(), 2);

        const QList<QQuickItem *> bubbles = findItems(root, "ChatItem");
        QCOMPARE(bubbles[0]->property("color").value<QColor>(), root->primaryColor());
        QCOMPARE(bubbles[1]->property("color").value<QColor>(), root->secondaryColor());
        // Prose, code, prose in the reply's bubble; one prose part in the question's.
        QCOMPARE(findItems(bubbles[0], "TextBlock").size(), 1);
        QCOMPARE(findItems(bubbles[1], "TextBlock").size(), 2);
        const QList<QQuickItem *> code = findItems(bubbles[1], "CodeBlock");
        QCOMPARE(code.size(), 1);
        QCOMPARE(code[0]->property("code").toString(), "for (;;) {}");
        QCOMPARE(code[0]->property("language").toString(), "cpp");
        QVERIFY(bubbles[1]->height() > code[0]->height());
    }

    // While a reply streams in, the parts it already closed keep their items (nothing of them is
    // laid out again) and the open last part takes the new text in place.
    void aStreamedChunkUpdatesOnlyTheReplysLastPart()
    {
        ChatModel *model = m_widget->rootView()->chatModel();
        const QString closed = "Intro\n```cpp\nint a;\n```\n";
        model->addMessage(closed + "Th", ChatModel::Assistant, "{reply}");
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = findItem(m_widget->rootView(), "ChatItem")));
        QTRY_COMPARE(findItems(bubble, "TextBlock").size(), 2);
        const QList<QPointer<QQuickItem>> before{findItems(bubble, "TextBlock").at(0),
                                                 findItem(bubble, "CodeBlock"),
                                                 findItems(bubble, "TextBlock").at(1)};

        model->addMessage(closed + "Then\n```py\npri", ChatModel::Assistant, "{reply}");
        QTRY_COMPARE(before.at(2)->property("text").toString(), "Then\n```py\npri");
        model->addMessage(closed + "Then\n```py\nprint()\n```", ChatModel::Assistant, "{reply}");
        QTRY_COMPARE(findItems(bubble, "CodeBlock").size(), 2);

        const QList<QQuickItem *> texts = findItems(bubble, "TextBlock");
        const QList<QQuickItem *> code = findItems(bubble, "CodeBlock");
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0), before.at(0).data());
        QCOMPARE(code.at(0), before.at(1).data());
        QCOMPARE(texts.at(1), before.at(2).data());
        QCOMPARE(texts.at(0)->property("text").toString(), "Intro");
        QCOMPARE(texts.at(1)->property("text").toString(), "Then");
        QCOMPARE(code.at(1)->property("code").toString(), "print()");
        QCOMPARE(code.at(1)->property("language").toString(), "py");
    }

    void theCopyButtonPutsTheBlocksCodeOnTheClipboard()
    {
        ChatRootView *root = m_widget->rootView();
        QGuiApplication::clipboard()->clear();
        root->chatModel()->addMessage(
            "See:\n```python\nprint('hi')\n```", ChatModel::Assistant, "{r}");
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = findItem(root, "copyButton")) && button->width() > 0);

        click(m_widget.get(), button);
        QCOMPARE(QGuiApplication::clipboard()->text(), "print('hi')");
        QCOMPARE(button->property("text").toString(), "Copied");
    }

    void returnSendsAndShiftReturnBreaksTheLine()
    {
        m_server->setDefaultReply(
            ScriptedReply::stream({ollamaLine("Fine"), ollamaLine({}, true)}));
        ChatRootView *root = m_widget->rootView();
        QQuickItem *input = findItem(root, "messageInput");
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());

        QTest::keyClicks(m_widget.get(), "first");
        QTest::keyClick(m_widget.get(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(m_widget.get(), "second");
        QCOMPARE(input->property("text").toString(), "first\nsecond");
        QCOMPARE(root->chatModel()->rowCount(), 0);

        QTest::keyClick(m_widget.get(), Qt::Key_Return);
        QCOMPARE(input->property("text").toString(), QString());
        QCOMPARE(root->chatModel()->rowCount(), 1);
        QCOMPARE(root->chatModel()->getChatHistory().constFirst().content, "first\nsecond");
        QVERIFY(m_server->waitForRequests(1));
        QTRY_COMPARE(root->chatModel()->rowCount(), 2);
    }

    void theBadgeCountsTokensAgainstTheThreshold()
    {
        ChatRootView *root = m_widget->rootView();
        QQuickItem *badge = findItem(root, "tokenBadge");
        QCOMPARE(badge->property("text").toString(), "tokens:0/8000");

        root->chatModel()->addMessage(QString(40, 'x'), ChatModel::User, {});
        QCOMPARE(badge->property("text").toString(), "tokens:10/8000");
        Settings::chatAssistantSettings().caTokensThreshold.setValue(9000);
        QCOMPARE(badge->property("text").toString(), "tokens:10/9000");
        Settings::chatAssistantSettings().caTokensThreshold.setValue(8000);
        m_widget->clear();
        QCOMPARE(badge->property("text").toString(), "tokens:0/8000");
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
        QVERIFY(list->property("contentHeight").toReal() < list->height());

        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("Line %1 of the reply").arg(i);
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
        QTRY_COMPARE(root->width(), 300.0);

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

    void aCodeBlockShowsItsLanguageBesideCopyAndWrapsALongLineInside()
    {
        m_widget->resize(300, 700);
        ChatRootView *root = m_widget->rootView();
        const QString longLine = QString("target_link_libraries(counter") + QString(40, 'x') + ")";
        root->chatModel()->addMessage(
            "```cmake\n" + longLine + "\n```", ChatModel::Assistant, "{reply}");
        QQuickItem *block = nullptr;
        QTRY_VERIFY(!findItems(root, "CodeBlock").isEmpty()
                    && (block = findItems(root, "CodeBlock").constFirst())->width() > 0);

        QQuickItem *language = findItem(block, "languageLabel");
        QQuickItem *copy = findItem(block, "copyButton");
        QQuickItem *code = findItem(block, "codeText");
        QVERIFY(language && copy && code);
        QCOMPARE(language->property("text").toString(), "cmake");
        QVERIFY(language->width() > 0);
        QVERIFY2(
            language->x() + language->width() <= copy->x(),
            qPrintable(
                QString("%1 + %2 > %3").arg(language->x()).arg(language->width()).arg(copy->x())));
        QVERIFY2(code->property("contentWidth").toReal() <= code->width(),
                 qPrintable(QString::number(code->property("contentWidth").toReal())));
    }

    void aFailedRequestShowsInTheStatusLineUntilTheNextSend()
    {
        m_server->setDefaultReply(ScriptedReply::json(500, R"({"error":"model not loaded"})"));
        ChatRootView *root = m_widget->rootView();
        QQuickItem *strip = findItem(root, "statusStrip");
        QQuickItem *text = findItem(root, "statusText");
        QVERIFY(!strip->isVisible());

        QSignalSpy changed(root, &ChatRootView::statusMessageChanged);
        root->sendMessage("hello");
        QVERIFY(changed.wait());
        QVERIFY(strip->isVisible());
        QVERIFY2(text->property("text").toString().contains("model not loaded"),
                 qPrintable(text->property("text").toString()));
        // Not a message of the conversation, so never saved with it.
        QCOMPARE(root->chatModel()->rowCount(), 1);

        m_server->setDefaultReply(ScriptedReply::never());
        root->sendMessage("again");
        QVERIFY(!strip->isVisible());
        QCOMPARE(root->statusMessage(), QString());
    }

    // Save with the disk full: the status line says why, in the system's words, and the file
    // that was there stays whole. The chat is far smaller than Qt's write buffer, so nothing
    // fails before the last flush.
    void aSaveOntoAFullDiskSaysWhyAndKeepsTheOldFile()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir files;
        const QString path = files.filePath("chat.json");
        ChatModel old;
        old.addMessage("The old conversation", ChatModel::User, {});
        QVERIFY(Chat::ChatSerializer::saveToFile(&old, path));
        const QByteArray before = readAll(path);

        ChatRootView *root = m_widget->rootView();
        root->chatModel()->addMessage("A new question", ChatModel::User, {});
        QQuickItem *strip = findItem(root, "statusStrip");
        QQuickItem *text = findItem(root, "statusText");
        QVERIFY(!strip->isVisible());

        TestSupport::withFileSizeLimit(64, [&] { root->saveHistory(path); });

        QTRY_VERIFY(strip->isVisible());
        const QString shown = text->property("text").toString();
        QCOMPARE(shown,
                 "Failed to save chat history: Failed to write to file: "
                     + QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(!shown.contains("Unknown error"));
        QCOMPARE(readAll(path), before);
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
        file.write(R"({"version":"0.2","messages":[]})");
        file.close();

        ChatRootView *root = m_widget->rootView();
        root->chatModel()->addMessage("Kept", ChatModel::User, {});
        root->loadHistory(path);
        QTRY_VERIFY(findItem(root, "statusStrip")->isVisible());
        QCOMPARE(root->statusMessage(), "Failed to load chat history: Unsupported version: 0.2");
        QCOMPARE(root->chatModel()->rowCount(), 1);
    }

    void theStatusLineCanBeDismissed()
    {
        m_server->setDefaultReply(ScriptedReply::json(500, R"({"error":"down"})"));
        ChatRootView *root = m_widget->rootView();
        QSignalSpy changed(root, &ChatRootView::statusMessageChanged);
        root->sendMessage("hello");
        QVERIFY(changed.wait());
        QQuickItem *strip = findItem(root, "statusStrip");
        QTRY_VERIFY(strip->isVisible() && strip->height() > 0);

        click(m_widget.get(), findItem(root, "statusDismiss"));
        QVERIFY(!strip->isVisible());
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
        QTest::newRow("black") << QColor(Qt::black) << 0.0 << 0.0 << 0.0 << true;
        QTest::newRow("white") << QColor(Qt::white) << 1 / 1.1 << 1 / 1.2 << 1 / 1.05 << true;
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
        const double tolerance = 0.005;
        QVERIFY2(qAbs(colors.primary.lightnessF() - primary) < tolerance,
                 qPrintable(QString::number(colors.primary.lightnessF())));
        QVERIFY2(qAbs(colors.secondary.lightnessF() - secondary) < tolerance,
                 qPrintable(QString::number(colors.secondary.lightnessF())));
        QVERIFY2(qAbs(colors.code.lightnessF() - code) < tolerance,
                 qPrintable(QString::number(colors.code.lightnessF())));
        for (const QColor &color : {colors.primary, colors.secondary, colors.code}) {
            QCOMPARE(color.hslSaturation() == 0, grey);
            if (grey)
                QVERIFY(color.red() == color.green() && color.green() == color.blue());
        }
        if (!grey) {
            // On a dark background the primary hue turns forward, the secondary back.
            QVERIFY(colors.primary.hslHue() > background.hslHue());
            QVERIFY(colors.secondary.hslHue() < background.hslHue());
        }
    }

private:
    std::unique_ptr<QmlWarningCatcher> m_warnings;
    std::unique_ptr<TestModelServer> m_server;
    std::unique_ptr<ChatWidget> m_widget;
};

QTEST_MAIN(tst_ChatView)
#include "tst_chatview.moc"
