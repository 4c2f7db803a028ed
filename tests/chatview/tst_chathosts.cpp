#include "chatviewtesting.h"

#include "ChatView/chatmodel.h"
#include "ChatView/chatoutputpane.h"
#include "ChatView/chatrootview.h"
#include "ChatView/chatwidget.h"
#include "ChatView/navigationpanel.h"
#include "plugin/tesseloplugin.h"
#include "settings/chatassistantsettings.h"

#include <coreplugin/host/mainwindow.h>
#include <coreplugin/host/navigationwidget.h>
#include <coreplugin/host/outputpanearea.h>

#include <QApplication>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Tesselo;
using namespace ChatViewTesting;
using Core::Internal::MainWindow;
using Tesselo::Chat::ChatModel;
using Tesselo::Chat::ChatOutputPane;
using Tesselo::Chat::ChatRootView;
using Tesselo::Chat::ChatWidget;
using Tesselo::Chat::NavigationPanel;

namespace {

// Returns null when the widget is not a chat or has no root view yet, so callers check the result
// before relying on it.
ChatModel *modelOf(QWidget *widget)
{
    auto chat = qobject_cast<ChatWidget *>(widget);
    return chat && chat->rootView() ? chat->rootView()->chatModel() : nullptr;
}

// Alternates user messages with replies, starting with the user. The replies get different ids,
// because consecutive parts with the same id would merge and the model would hold fewer messages
// than count.
void fill(ChatModel *model, int count)
{
    for (int i = 0; i < count; ++i)
        model->addMessage(QStringLiteral("Message %1 with some words to fill its line").arg(i),
                          i % 2 ? ChatModel::Assistant : ChatModel::User,
                          i % 2 ? QStringLiteral("{reply-%1}").arg(i) : QString());
}

int panesNamed(const Utils::Id &id)
{
    int count = 0;
    for (Core::IOutputPane *pane : Core::Internal::OutputPaneRegistry::allOutputPanes())
        count += pane->id() == id;
    return count;
}

int sideBarChatsNamed(const Utils::Id &id)
{
    int count = 0;
    for (Core::INavigationWidgetFactory *factory :
         Core::INavigationWidgetFactory::allNavigationFactories())
        count += factory->id() == id;
    return count;
}

} // namespace

class tst_ChatHosts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useSoftwareScenes();
        Settings::chatAssistantSettings().caTokensThreshold.setValue(8000);
        // With autosave off, the chats filled here leave no files behind. The limit of 8000 set
        // above is the one the token badge shows.
        Settings::chatAssistantSettings().caAutosave.setValue(false);
    }

    void init()
    {
        // Created first, so that warnings raised while the window and the chats are being built
        // are caught too.
        m_warnings = std::make_unique<QmlWarningCatcher>();
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1000, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_pane = std::make_unique<ChatOutputPane>();
        m_panel = std::make_unique<NavigationPanel>();
    }

    void cleanup()
    {
        // Takes the hosts down before the window. The warnings are copied after that, so those
        // raised during destruction count as well.
        m_panel.reset();
        m_pane.reset();
        m_window.reset();
        const QStringList warnings = m_warnings->warnings;
        m_warnings.reset();
        // Comes last because a failure returns from the function, and by now there is nothing left
        // to release.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void thePlugInMakesOnePaneAndOneSideBarChatAndTakesThemAway()
    {
        // The fixture's own pane and panel are there already.
        QCOMPARE(panesNamed("TesseloChat"), 1);
        QCOMPARE(sideBarChatsNamed("TesseloChat"), 1);
        {
            Internal::TesseloPlugin plugin;
            plugin.initialize({}, nullptr);
            plugin.initialize({}, nullptr);
            QCOMPARE(panesNamed("TesseloChat"), 2);
            QCOMPARE(sideBarChatsNamed("TesseloChat"), 2);
        }
        QCOMPARE(panesNamed("TesseloChat"), 1);
        QCOMPARE(sideBarChatsNamed("TesseloChat"), 1);
    }

    // Start-up makes no Qt Quick scene: the chat's view comes when a chat is first shown.
    void theChatViewIsMadeWhenTheChatIsFirstShown()
    {
        Internal::TesseloPlugin plugin;
        plugin.initialize({}, nullptr);
        QCoreApplication::processEvents();
        const auto quickWidgets = [] {
            int count = 0;
            for (QWidget *widget : QApplication::allWidgets())
                count += qobject_cast<QQuickWidget *>(widget) != nullptr;
            return count;
        };
        QCOMPARE(quickWidgets(), 0);
        QVERIFY(!m_pane->chatWidget());
        // The platform's output area may ask every pane for its widget at start-up: that is not
        // yet the chat.
        QWidget *holder = m_pane->outputWidget(nullptr);
        QVERIFY(holder);
        QCOMPARE(m_pane->outputWidget(nullptr), holder);
        QVERIFY(!m_pane->chatWidget());
        QCOMPARE(quickWidgets(), 0);

        m_window->outputPaneArea()->showPane("TesseloChat");
        QVERIFY(m_pane->chatWidget());
        QCOMPARE(quickWidgets(), 1);
    }

    void thePaneIsListedAsTesseloChat()
    {
        Core::Internal::OutputPaneArea *area = m_window->outputPaneArea();
        QCOMPARE(area->outputPane("TesseloChat"), m_pane.get());
        QVERIFY(area->button("TesseloChat")->text().contains("Tesselo Chat"));
        QCOMPARE(m_pane->priorityInStatusBar(), -40);
    }

    // The area's clear is the chat's own Clear: a new conversation, asked for first while the
    // old one is unsaved.
    void theAreasClearEmptiesTheChatAndItsTokenBadge()
    {
        Settings::chatAssistantSettings().useChatSystemPrompt.setValue(false);
        Core::Internal::OutputPaneArea *area = m_window->outputPaneArea();
        area->showPane("TesseloChat");
        ChatModel *model = modelOf(m_pane->chatWidget());
        QVERIFY(model);
        fill(model, 4);
        QQuickItem *badge = findItem(paneChat()->rootView(), "tokenBadge");
        QVERIFY(badge->property("text").toString() != "tokens:0/8000");

        area->clearButton()->click();
        auto *dialog = paneChat()->rootView()->findChild<QObject *>("clearDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(model->rowCount(), 4);
        QMetaObject::invokeMethod(dialog, "accept");
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->totalTokens(), 0);
        QCOMPARE(badge->property("text").toString(), "tokens:0/8000");

        // Saved, it asks nothing.
        fill(model, 2);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(paneChat()->rootView()->saveHistory(m_files.filePath("saved.json")));
        area->clearButton()->click();
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(QFile::exists(m_files.filePath("saved.json")));
        Settings::chatAssistantSettings().useChatSystemPrompt.setValue(true);
    }

    void showingThePaneScrollsTheChatToItsEnd()
    {
        Core::Internal::OutputPaneArea *area = m_window->outputPaneArea();
        area->showPane("TesseloChat");
        fill(modelOf(m_pane->chatWidget()), 40);
        QQuickItem *list = findItem(paneChat()->rootView(), "messageList");
        QTRY_VERIFY(list->property("atYEnd").toBool());
        // Let the scrolls already scheduled run before the user takes over.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();

        // The user scrolls to the top, so the list stops following new text. The area's
        // telling the pane it was hidden leaves it there; telling it it is shown brings the end.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTRY_VERIFY(!list->property("atYEnd").toBool());
        m_pane->visibilityChanged(false);
        QCoreApplication::processEvents();

        QVERIFY(!list->property("atYEnd").toBool());
        m_pane->visibilityChanged(true);
        QTRY_VERIFY(list->property("atYEnd").toBool());

        // And through the area, as a user opens the pane again.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        area->hidePanes();
        area->showPane("TesseloChat");
        QTRY_VERIFY(list->property("atYEnd").toBool());
    }

    void ctrlAltCOpensASideBarChatOfItsOwn()
    {
        Core::Internal::OutputPaneArea *area = m_window->outputPaneArea();
        area->showPane("TesseloChat");
        ChatModel *paneModel = modelOf(m_pane->chatWidget());
        fill(paneModel, 2);
        Core::Internal::NavigationWidget *sideBar = m_window->navigationWidget();
        QVERIFY(!sideBar->view("TesseloChat"));

        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(sideBar->isVisible());
        QCOMPARE(sideBar->currentFactory(), Utils::Id("TesseloChat"));
        QWidget *view = sideBar->view("TesseloChat");
        QVERIFY(view && view != m_pane->chatWidget());
        ChatModel *sideModel = modelOf(view);
        QVERIFY(sideModel && sideModel != paneModel);
        QCOMPARE(sideModel->rowCount(), 0);
        // The keyboard is in its input: what the user types next lands there.
        QQuickItem *input = findItem(qobject_cast<ChatWidget *>(view)->rootView(), "messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        QCOMPARE(input->property("text").toString(), "typed");

        sideModel->addMessage("Only here", ChatModel::User, {});
        QCOMPARE(paneModel->rowCount(), 2);
        m_pane->clearContents();
        QCOMPARE(sideModel->rowCount(), 1);
    }

    // Each chat surface reopens the conversation it showed last, from its file, while autosave
    // is on; a cleared chat starts empty next time too.
    // The pane's chat is made when it is first asked for, so the conversation is reopened then.
    void aChatReopensItsLastConversationAtStart()
    {
        auto &chat = Settings::chatAssistantSettings();
        chat.caAutosave.setValue(true);
        ChatRootView *root = paneRoot();
        fill(root->chatModel(), 2);
        const QString file = m_files.filePath("kept.json");
        QVERIFY(root->saveHistory(file));
        m_pane.reset();

        m_pane = std::make_unique<ChatOutputPane>();
        root = paneRoot();
        QCOMPARE(root->chatModel()->rowCount(), 2);
        QCOMPARE(root->conversationFile(), file);
        QVERIFY(!root->unsaved());
        // A side bar chat has its own: none yet.
        auto side = std::unique_ptr<QWidget>(m_panel->createWidget().widget);
        QCOMPARE(modelOf(side.get())->rowCount(), 0);

        root->clearChat();
        m_pane.reset();
        m_pane = std::make_unique<ChatOutputPane>();
        QCOMPARE(paneRoot()->chatModel()->rowCount(), 0);
        QVERIFY(QFile::exists(file));

        // With autosave off nothing is reopened.
        QVERIFY(paneRoot()->saveHistory(file));
        m_pane.reset();
        chat.caAutosave.setValue(false);
        m_pane = std::make_unique<ChatOutputPane>();
        QCOMPARE(paneRoot()->chatModel()->rowCount(), 0);
    }

private:
    ChatWidget *paneChat() const { return qobject_cast<ChatWidget *>(m_pane->chatWidget()); }

    // The pane's chat as the output area first shows it: it asks for the pane's widget, then
    // tells the pane it is shown.
    ChatRootView *paneRoot() const
    {
        m_pane->outputWidget(nullptr);
        m_pane->visibilityChanged(true);
        return paneChat()->rootView();
    }

    QTemporaryDir m_files;
    // Declared before the others so that it is destroyed after them, the same order cleanup
    // follows.
    std::unique_ptr<QmlWarningCatcher> m_warnings;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ChatOutputPane> m_pane;
    std::unique_ptr<NavigationPanel> m_panel;
};

QTEST_MAIN(tst_ChatHosts)
#include "tst_chathosts.moc"
