/*
 * Asks one provider's server for its model names and prints them, one a line or as JSON. run()
 * takes the provider and URL from the general settings, where main() has already had the command
 * line's overrides put, so --provider and --url need no handling here. Each way of not getting a
 * list ends in an error line and ExitCode::failure.
 */
#include "modelscommand.h"

#include "commandsupport.h"
#include "invocation.h"
#include "terminal.h"
#include "toollog.h"

#include "llmcore/provider.h"
#include "llmcore/providersmanager.h"
#include "providers/modellistrequest.h"
#include "settings/generalsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Tesselo::Cli {

int ModelsCommand::run(const Invocation &invocation)
{
    const Settings::GeneralSettings &general = Settings::generalSettings();
    const QString providerName
        = (invocation.chat ? general.caProvider : general.ccProvider).expandedValue();
    const QString url = (invocation.chat ? general.caUrl : general.ccUrl).expandedValue();

    LLMCore::Provider *provider
        = LLMCore::ProvidersManager::instance()->getProviderByName(providerName);
    if (!provider) {
        Terminal::error(QStringLiteral("no provider \"%1\" (see --provider)").arg(providerName));
        return ExitCode::failure;
    }
    if (!provider->supportsModelListing()) {
        Terminal::error(QStringLiteral("%1 does not list its models").arg(providerName));
        return ExitCode::failure;
    }
    // Set before the request is made, as installedModels() is given no timeout; without --timeout
    // the default stays.
    if (invocation.timeoutSeconds > 0)
        Providers::ModelListRequest::setTimeoutMs(invocation.timeoutMs(0));

    // The listing waits in an event loop of its own and cannot be cancelled from outside:
    // Ctrl+C ends the tool at once (Interrupts' default), which closes the connection.
    const LLMCore::Provider::Models listed = [&] {
        // The lambda limits the progress line's life to the request: it is destroyed before an
        // error or the list is printed.
        ProgressLine progress(QStringLiteral("Waiting for ") + serverOf(url));
        return provider->installedModels(url);
    }();
    if (!listed) {
        // The message names the address of the listing request the provider builds from url, not
        // url itself.
        const QString tried
            = Providers::ModelListRequest::shownUrl(provider->modelListRequest(url).url());
        Terminal::error(QStringLiteral("could not list the models of %1 at %2: %3")
                            .arg(providerName, tried, listed.error()));
        return ExitCode::failure;
    }
    const QStringList models = *listed;
    // An answer without models counts as a failure, so success means at least one name was
    // printed.
    if (models.isEmpty()) {
        Terminal::error(QStringLiteral("%1 at %2 lists no models").arg(providerName, url));
        return ExitCode::failure;
    }

    if (invocation.json) {
        // QJsonObject sorts its keys, so "models" comes first in the output whatever the order
        // here.
        const QJsonObject document{
            {QLatin1String("provider"), providerName},
            {QLatin1String("url"), url},
            {QLatin1String("models"), QJsonArray::fromStringList(models)},
        };
        Terminal::out(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
    } else {
        Terminal::out(models.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    return ExitCode::success;
}

} // namespace Tesselo::Cli
