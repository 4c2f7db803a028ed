#include "tesseloplugin.h"

#include "tesseloconstants.h"
#include "tesselotr.h"

#include <core/actionmanager.h>
#include <core/statusbarmanager.h>
#include <utils/icon.h>

#include <QToolButton>

// Resources compiled into the static library need a reference to be linked in.
static void initTesseloResources()
{
    Q_INIT_RESOURCE(tesselo);
}

namespace Tesselo::Internal {

TesseloPlugin::TesseloPlugin()
{
    initTesseloResources();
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
    setupProjectPanel();
    setupConfigurationManager();
}

void TesseloPlugin::registerProviders()
{
    // The five providers are registered here with ProvidersManager, in their fixed order, once
    // their classes are part of the plug-in.
}

void TesseloPlugin::registerTemplates()
{
    // The prompt templates are registered here with PromptTemplateManager, from the templates'
    // registration list.
}

void TesseloPlugin::createRequestSuggestionAction()
{
    const Utils::Icon requestIcon({{Constants::TESSELO_ICON_PATH, Utils::Theme::IconsBaseColor}},
                                  Utils::Icon::ToolBarStyle);

    Core::ActionBuilder requestAction(this, Constants::TESSELO_REQUEST_SUGGESTION);
    requestAction.setText(Tr::tr("Request Tesselo Suggestion"));
    requestAction.setToolTip(Tr::tr("Generate Tesselo suggestion at the current cursor position."));
    requestAction.setIcon(requestIcon.icon());
    requestAction.setDefaultKeySequence(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    requestAction.addOnTriggered(this, [this] { handleRequestSuggestion(); });

    auto toggleButton = new QToolButton;
    toggleButton->setObjectName("TesseloRequestSuggestionButton");
    toggleButton->setDefaultAction(requestAction.contextAction());
    Core::StatusBarManager::addStatusBarWidget(toggleButton, Core::StatusBarManager::RightCorner);
}

void TesseloPlugin::createChatHosts()
{
    // The chat output pane (parent: this plug-in) goes into chatOutputPane, the chat
    // navigation panel (no parent) into navigationPanel.
}

void TesseloPlugin::setupProjectPanel()
{
    // Settings::setupProjectPanel() registers the project settings panel here.
}

void TesseloPlugin::setupConfigurationManager()
{
    // ConfigurationManager::instance().init() makes the general settings' selection buttons
    // live here.
}

bool TesseloPlugin::delayedInitialize()
{
    // The completion client is made here: the current client (empty the first time) is handed
    // to LanguageClientManager::shutdownClient and a new TesseloClient, which starts itself,
    // is stored in client.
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
    // The request goes to the current text editor widget
    // (TextEditor::TextEditorWidget::currentTextEditorWidget()); with none, nothing happens.
    // The host has no text editors yet, so this check joins when they come.
    if (client) {
        // A reachable client is asked for completions at the editor's cursor
        // (client->requestCompletions(editor)) once the client class exists.
        return;
    }
    qWarning("The Tesselo is not ready. Please check your connection and settings.");
}

} // namespace Tesselo::Internal
