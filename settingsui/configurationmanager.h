#pragma once

#include <QObject>

namespace Tesselo {

namespace LLMCore {
class PromptTemplateManager;
class ProvidersManager;
} // namespace LLMCore

namespace Settings {
class GeneralSettings;
}

// Wires the "Select..." buttons of the general settings to the selection dialogs, and "Check
// Setup" to the setup check's window: the settings know neither. Each select slot tells the
// completion button from the chat button by the signal's sender.
class ConfigurationManager : public QObject
{
    Q_OBJECT

public:
    static ConfigurationManager &instance();

    void init();

public slots:
    void selectProvider();
    void selectModel();
    void selectTemplate();
    void selectUrl();
    // "Check Setup" on the general page: the setup check's window.
    void checkSetup();

private:
    ConfigurationManager();

    Settings::GeneralSettings &m_generalSettings;
    LLMCore::ProvidersManager &m_providersManager;
    LLMCore::PromptTemplateManager &m_templateManager;
};

} // namespace Tesselo
