/*
 * Puts the provider, URL, model and template given on the command line into the general settings
 * for this run. apply() first looks up the provider and template names for the sides asked for,
 * completion and chat, and only when all are known does it change a setting, so an error leaves
 * the settings as they were. It has to run before a command reads those settings.
 */
#include "overrides.h"

#include "invocation.h"

#include "llmcore/prompttemplatemanager.h"
#include "llmcore/providersmanager.h"
#include "settings/generalsettings.h"

namespace Tesselo::Cli {

namespace {

QString quotedList(const QStringList &names)
{
    // The separator closes one quote and opens the next: A and B become "A", "B".
    return QLatin1Char('"') + names.join(QStringLiteral("\", \"")) + QLatin1Char('"');
}

} // namespace

Utils::expected_str<void> Overrides::apply(const Invocation &invocation, const QList<Side> &sides)
{
    Settings::GeneralSettings &general = Settings::generalSettings();
    const auto *providers = LLMCore::ProvidersManager::instance();
    const auto *templates = LLMCore::PromptTemplateManager::instance();

    // Checked once, outside the loop, as both sides draw on the same providers. The URL and model
    // are not checked here.
    if (invocation.provider && !providers->getProviderByName(*invocation.provider)) {
        return Utils::make_unexpected(
            QStringLiteral("no provider \"%1\"; the providers are %2")
                .arg(*invocation.provider, quotedList(providers->providersNames())));
    }
    for (const Side side : sides) {
        const bool completion = side == Side::Completion;
        // Code completion takes every template (a chat template serves an instruct model);
        // the chat takes chat templates only.
        if (invocation.promptTemplate
            && !(completion ? templates->getFimTemplateByName(*invocation.promptTemplate)
                            : templates->getChatTemplateByName(*invocation.promptTemplate))) {
            // The first side that lacks the template ends the call: when doctor covers both sides,
            // a name known to completion only is refused for chat.
            return Utils::make_unexpected(
                QStringLiteral("no %1 template \"%2\"; the %1 templates are %3")
                    .arg(completion ? QStringLiteral("code completion") : QStringLiteral("chat"),
                         *invocation.promptTemplate,
                         quotedList(completion ? templates->fimTemplatesNames()
                                               : templates->chatTemplatesNames())));
        }
    }

    for (const Side side : sides) {
        const bool completion = side == Side::Completion;
        // Tests that the option was given, not that it has text; --url "" below sets an empty URL.
        if (invocation.provider)
            (completion ? general.ccProvider : general.caProvider).setValue(*invocation.provider);
        if (invocation.url)
            (completion ? general.ccUrl : general.caUrl).setValue(*invocation.url);
        if (invocation.model)
            (completion ? general.ccModel : general.caModel).setValue(*invocation.model);
        if (invocation.promptTemplate)
            (completion ? general.ccTemplate : general.caTemplate)
                .setValue(*invocation.promptTemplate);
    }
    return {};
}

} // namespace Tesselo::Cli
