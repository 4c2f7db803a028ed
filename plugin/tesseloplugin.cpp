#include "tesseloplugin.h"

#include "completion/completionstatus.h"
#include "completion/disabledfiles.h"
#include "completion/tesseloclient.h"
#include "completionstatusbutton.h"
#include "llmcore/tesselotr.h"
#include "loggersink.h"
#include "tesseloconstants.h"

#include "ChatView/chatoutputpane.h"
#include "ChatView/chatviewlibrary.h"
#include "ChatView/navigationpanel.h"
#include "llmcore/logger.h"
#include "llmcore/providersmanager.h"
#include "providers/providers.h"
#include "settings/projectsettings.h"
#include "settings/settingspageconstants.h"
#include "settingsui/configurationmanager.h"
#include "settingsui/setupcheckdialog.h"
#include "templates/templates.h"

#include <coreplugin/actionmanager/actioncontainer.h>
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/icore.h>
#include <coreplugin/ioutputpane.h>
#include <coreplugin/statusbarmanager.h>
#include <extensionsystem/pluginmanager.h>
#include <extensionsystem/pluginspec.h>
#include <languageclient/languageclientmanager.h>
#include <texteditor/textdocument.h>
#include <texteditor/texteditor.h>
#include <utils/icon.h>

#include <QMenu>

// Resources compiled into the static library need a reference to be linked in.
static void initTesseloResources()
{
    Q_INIT_RESOURCE(tesselo);
}

namespace Tesselo::Internal {

TesseloPlugin::TesseloPlugin()
{
    initTesseloResources();
    // Before anything else of the plug-in runs, so nothing it reports is lost.
    connectLoggerToGeneralMessages();
}

TesseloPlugin::~TesseloPlugin()
{
    delete client;
    delete chatOutputPane;
    delete navigationPanel;
}

void TesseloPlugin::initialize()
{
    registerProviders();
    registerTemplates();
    createRequestSuggestionAction();
    createChatHosts();
    createTesseloMenu();
    setupProjectPanel();
    setupConfigurationManager();
}

void TesseloPlugin::registerProviders()
{
    Providers::registerProviders();
}

void TesseloPlugin::registerTemplates()
{
    Templates::registerTemplates();
}

void TesseloPlugin::createRequestSuggestionAction()
{
    const Utils::Icon requestIcon(
        {{Utils::FilePath::fromString(QString::fromUtf8(Constants::TESSELO_ICON_PATH)),
          Utils::Theme::IconsBaseColor}},
        Utils::Icon::ToolBarStyle);

    Core::ActionBuilder requestAction(this, Constants::TESSELO_REQUEST_SUGGESTION);
    requestAction.setText(Tr::tr("Request Tesselo Suggestion"));
    requestAction.setToolTip(Tr::tr("Generate Tesselo suggestion at the current cursor position."));
    requestAction.setIcon(requestIcon.icon());
    requestAction.setDefaultKeySequence(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    requestAction.addOnTriggered(this, [this] { handleRequestSuggestion(); });

    // The button shows what completion is doing; its menu holds the command among others, with
    // its shortcut.
    auto statusButton
        = new CompletionStatusButton(CompletionStatus::instance(), requestAction.commandAction());
    statusButton->setObjectName("TesseloRequestSuggestionButton");
    Core::StatusBarManager::addStatusBarWidget(statusButton, Core::StatusBarManager::RightCorner);
}

void TesseloPlugin::createChatHosts()
{
    // Once: another run of the initialisation must not register a second pane and side-bar chat.
    if (!chatOutputPane)
        chatOutputPane = new Chat::ChatOutputPane(this);
    if (!navigationPanel)
        navigationPanel = new Chat::NavigationPanel;
    // The chat's Qt Quick view is a library beside this one, loaded when a chat is first shown.
    if (ExtensionSystem::PluginSpec *spec = ExtensionSystem::PluginManager::specForPlugin(this))
        Chat::ChatViewLibrary::setFolder(spec->location().toFSPathString());
    // A chat's failed request offers Check Setup; the window lives above the chat's layer.
    Chat::ChatViewLibrary::setCheckSetupHandler([] { Settings::showSetupCheckDialog(); });
}

void TesseloPlugin::createTesseloMenu()
{
    // Tools > Tesselo, as a plug-in adds its menu on the platform. Made once: a second run of
    // the initialisation finds it.
    if (Core::ActionManager::actionContainer(Constants::TESSELO_MENU))
        return;
    Core::ActionContainer *tools = Core::ActionManager::actionContainer(Core::Constants::M_TOOLS);
    if (!tools)
        return;
    Core::ActionContainer *menu = Core::ActionManager::createMenu(Constants::TESSELO_MENU);
    menu->menu()->setTitle(Tr::tr("Tesselo"));
    tools->addMenu(menu);

    menu->addAction(Core::ActionManager::command(Constants::TESSELO_REQUEST_SUGGESTION));
    // No role: on macOS Qt would otherwise move the entries that name a setup or settings into
    // the application menu, in the place of the IDE's own preferences.
    Core::ActionBuilder(this, Constants::TESSELO_OPEN_CHAT)
        .setText(Tr::tr("Open Chat"))
        .setMenuRole(QAction::NoRole)
        .addToContainer(Constants::TESSELO_MENU)
        .addOnTriggered(this, [this] {
            if (auto pane = qobject_cast<Core::IOutputPane *>(chatOutputPane.data()))
                pane->popup(Core::IOutputPane::ModeSwitch | Core::IOutputPane::WithFocus);
        });
    Core::ActionBuilder(this, Constants::TESSELO_CHECK_SETUP)
        .setText(Tr::tr("Check Setup..."))
        .setMenuRole(QAction::NoRole)
        .addToContainer(Constants::TESSELO_MENU)
        .addOnTriggered(this, [] { Settings::showSetupCheckDialog(); });
    Core::ActionBuilder(this, Constants::TESSELO_OPEN_SETTINGS)
        .setText(Tr::tr("Tesselo Settings..."))
        .setMenuRole(QAction::NoRole)
        .addToContainer(Constants::TESSELO_MENU)
        .addOnTriggered(this, [] {
            Core::ICore::showOptionsDialog(
                Utils::Id(Settings::Constants::GENERAL_SETTINGS_PAGE_ID));
        });
}

void TesseloPlugin::setupProjectPanel()
{
    Settings::setupProjectPanel();
}

void TesseloPlugin::setupConfigurationManager()
{
    // Makes the general settings' "Select..." buttons live.
    ConfigurationManager::instance().init();
}

bool TesseloPlugin::delayedInitialize()
{
    // Made once the host is up, so that it finds every document opened at start-up. The host's
    // language-client machinery ends it: the old one now, this one at shut-down.
    LanguageClient::LanguageClientManager::shutdownClient(client);
    client = new TesseloClient;
    LanguageClient::LanguageClientManager::addClient(client);
    return true;
}

ExtensionSystem::IPlugin::ShutdownFlag TesseloPlugin::aboutToShutdown()
{
    if (!client)
        return SynchronousShutdown;
    // The host's language-client machinery destroys the client; shut-down ends with it.
    connect(client, &QObject::destroyed, this, &IPlugin::asynchronousShutdownFinished);
    return AsynchronousShutdown;
}

void TesseloPlugin::handleRequestSuggestion()
{
    TextEditor::TextEditorWidget *editor = TextEditor::TextEditorWidget::currentTextEditorWidget();
    if (!editor)
        return;
    if (editor->textDocument()) {
        const QString pattern = disablingPatternFor(editor->textDocument()->filePath());
        if (!pattern.isEmpty()) {
            Logger::instance().reportError(
                Tr::tr("Tesselo asks for no suggestion in %1: the file matches \"%2\" of "
                       "\"Disabled for files matching\" on the Code Completion page.")
                    .arg(editor->textDocument()->filePath().fileName(), pattern));
            return;
        }
    }
    if (client && client->reachable()) {
        client->requestCompletions(editor);
        return;
    }
    Logger::instance().reportError(
        Tr::tr("The Tesselo is not ready. Please check your connection and settings."));
}

} // namespace Tesselo::Internal
