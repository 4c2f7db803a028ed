#pragma once

#include <extensionsystem/iplugin.h>

#include <QPointer>

class TesseloPluginTest;

namespace Tesselo {
class TesseloClient;
}

namespace Tesselo::Internal {

// The plug-in's entry point: registers what the plug-in offers when the host initialises it,
// starts the completion client once the host is up, and waits for the client to go away at
// shut-down.
class TesseloPlugin final : public ExtensionSystem::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "Tesselo.json")

public:
    TesseloPlugin();
    ~TesseloPlugin() override;

    // The form the host calls; it runs the hook below.
    using ExtensionSystem::IPlugin::initialize;
    bool delayedInitialize() override;
    ShutdownFlag aboutToShutdown() override;

protected:
    // The host calls it through initialize(arguments, errorString).
    void initialize() override;

private:
    friend class ::TesseloPluginTest;

    void registerProviders();
    void registerTemplates();
    void createRequestSuggestionAction();
    void createChatHosts();
    void createTesseloMenu();
    void setupProjectPanel();
    void setupConfigurationManager();
    void handleRequestSuggestion();

    QPointer<TesseloClient> client;
    // Their classes come with the chat hosts; the pointers only need QObject until then.
    QPointer<QObject> chatOutputPane;
    QPointer<QObject> navigationPanel;
};

} // namespace Tesselo::Internal
