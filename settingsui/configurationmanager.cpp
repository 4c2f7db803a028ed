/*
 * Answers clicks on the buttons of the general settings by collecting the entries to choose from
 * and opening a dialog that writes the choice into the matching aspect. init() makes the
 * connections; until it has run, the buttons have no effect here. The select slots depend on being
 * called through a button's signal and return at once otherwise. Lists are opened through a zero
 * timer, which takes its own copy of the entries and a reference to the target aspect.
 */
#include "configurationmanager.h"

#include "llmcore/prompttemplatemanager.h"
#include "llmcore/providersmanager.h"
#include "llmcore/tesselotr.h"
#include "providers/modellistrequest.h"
#include "settings/buttonaspect.h"
#include "settings/generalsettings.h"
#include "settingsui/selectiondialogs.h"
#include "settingsui/setupcheckdialog.h"

#include <QTimer>

namespace Tesselo {

ConfigurationManager &ConfigurationManager::instance()
{
    static ConfigurationManager theManager;
    return theManager;
}

// The references are bound once, at the first call of instance(), so the settings and both
// managers must exist by then and stay alive as long as the slots can run.
ConfigurationManager::ConfigurationManager()
    : m_generalSettings(Settings::generalSettings())
    , m_providersManager(*LLMCore::ProvidersManager::instance())
    , m_templateManager(*LLMCore::PromptTemplateManager::instance())
{}

void ConfigurationManager::init()
{
    // Unique connections: a second init() must not open every dialog twice.
    const auto connectButton = [this](ButtonAspect &button, void (ConfigurationManager::*slot)()) {
        // Qt can detect a duplicate connection for a member function but not for a lambda, which
        // is why the helper takes a slot pointer and the slots find their button through sender().
        connect(&button, &ButtonAspect::clicked, this, slot, Qt::UniqueConnection);
    };
    auto &s = m_generalSettings;
    connectButton(s.ccSelectProvider, &ConfigurationManager::selectProvider);
    connectButton(s.caSelectProvider, &ConfigurationManager::selectProvider);
    connectButton(s.ccSelectModel, &ConfigurationManager::selectModel);
    connectButton(s.caSelectModel, &ConfigurationManager::selectModel);
    connectButton(s.ccSelectTemplate, &ConfigurationManager::selectTemplate);
    connectButton(s.caSelectTemplate, &ConfigurationManager::selectTemplate);
    connectButton(s.ccSetUrl, &ConfigurationManager::selectUrl);
    connectButton(s.caSetUrl, &ConfigurationManager::selectUrl);
    connect(&s.checkSetup,
            &ButtonAspect::clicked,
            this,
            &ConfigurationManager::checkSetup,
            Qt::UniqueConnection);
}

void ConfigurationManager::selectProvider()
{
    // sender() is valid only while the slot runs, so the button is identified here and not in the
    // timer's lambda.
    auto *button = qobject_cast<ButtonAspect *>(sender());
    if (!button)
        return;

    const QStringList providers = m_providersManager.providersNames();
    // A button other than the completion one counts as chat. The reference names an aspect of the
    // general settings, not a local, so it still holds when the timer fires after this slot has
    // returned.
    auto &target = button == &m_generalSettings.ccSelectProvider ? m_generalSettings.ccProvider
                                                                 : m_generalSettings.caProvider;
    // Opened once the click has been fully handled, not from inside the button's signal.
    QTimer::singleShot(0, this, [providers, &target] {
        // This has its own dialog function because a changed provider leads on to an offer of that
        // provider's default URL and a suitable template.
        Settings::showProviderSelectionDialog(providers, target);
    });
}

// Ends in one of four dialogs: manual entry if the provider cannot list models, an error dialog if
// the listing failed, manual entry with a note if the list is empty, and otherwise the list
// itself.
void ConfigurationManager::selectModel()
{
    auto *button = qobject_cast<ButtonAspect *>(sender());
    if (!button)
        return;

    const bool isCodeCompletion = button == &m_generalSettings.ccSelectModel;
    auto &s = m_generalSettings;
    // Pending values, so a provider or URL just chosen or typed on the page counts before Apply.
    const QString providerName
        = isCodeCompletion ? s.ccProvider.volatileValue() : s.caProvider.volatileValue();
    const QString url = isCodeCompletion ? s.ccUrl.volatileValue() : s.caUrl.volatileValue();
    auto &target = isCodeCompletion ? s.ccModel : s.caModel;

    // A name that matches no provider, such as an empty field, ends the slot without a dialog.
    LLMCore::Provider *provider = m_providersManager.getProviderByName(providerName);
    if (!provider)
        return;

    if (!provider->supportsModelListing()) {
        Settings::showModelsNotSupportedDialog(target);
        return;
    }

    const LLMCore::Provider::Models listed = provider->installedModels(url);
    // A missing value means that the listing failed and error() holds the reason; an empty list is
    // a successful answer. This test must come first, because the list may only be accessed when
    // there is one.
    if (!listed) {
        // The address is taken from the request the provider builds for this URL, so the dialog
        // can show what was asked for and not just the text of the URL field.
        const QString tried
            = Providers::ModelListRequest::shownUrl(provider->modelListRequest(url).url());
        Settings::showModelsNotFoundDialog(target, {tried, listed.error()});
        return;
    }
    if (listed->isEmpty()) {
        // A server that answered but lists nothing may still serve a model typed by hand.
        Settings::showModelsNotListedDialog(target);
        return;
    }
    // Copied out because the result is local to this slot and the timer fires after it is gone.
    const QStringList models = *listed;

    QTimer::singleShot(0, this, [models, &target] {
        Settings::showSelectionDialog(
            models, target, Tr::tr("Select LLM Model"), Tr::tr("Models:"));
    });
}

void ConfigurationManager::selectTemplate()
{
    auto *button = qobject_cast<ButtonAspect *>(sender());
    if (!button)
        return;

    const bool isCodeCompletion = button == &m_generalSettings.ccSelectTemplate;
    // The list depends on the feature alone; the chosen provider does not narrow it.
    const QStringList templates = isCodeCompletion ? m_templateManager.fimTemplatesNames()
                                                   : m_templateManager.chatTemplatesNames();
    auto &target = isCodeCompletion ? m_generalSettings.ccTemplate : m_generalSettings.caTemplate;

    QTimer::singleShot(0, this, [templates, &target] {
        Settings::showSelectionDialog(
            templates, target, Tr::tr("Select Template"), Tr::tr("Templates:"));
    });
}

void ConfigurationManager::checkSetup()
{
    // Called without targets, unlike from the dialog for a failed listing, which limits the check
    // to completion or chat. No sender is needed here.
    Settings::showSetupCheckDialog();
}

void ConfigurationManager::selectUrl()
{
    auto *button = qobject_cast<ButtonAspect *>(sender());
    if (!button)
        return;

    QStringList urls;
    for (const QString &name : m_providersManager.providersNames()) {
        if (LLMCore::Provider *provider = m_providersManager.getProviderByName(name)) {
            const QString url = provider->url();
            // Providers may share a default URL, which is then offered once, at its first place:
            // A, B, A becomes A, B.
            if (!urls.contains(url))
                urls.append(url);
        }
    }
    auto &target
        = button == &m_generalSettings.ccSetUrl ? m_generalSettings.ccUrl : m_generalSettings.caUrl;

    // Only provider defaults are passed on; the dialog appends the field's own history and removes
    // duplicates again.
    QTimer::singleShot(
        0, this, [urls, &target] { Settings::showUrlSelectionDialog(target, urls); });
}

} // namespace Tesselo
