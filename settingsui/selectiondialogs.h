#pragma once

#include <QString>
#include <QStringList>

namespace Utils {
class StringAspect;
}

namespace Tesselo::Settings {

// The dialogs behind the "Select..." buttons of the general settings. Each one that changes an
// aspect sets its value and writes the general settings at once, independent of the page's
// Apply; a model or URL chosen this way also joins that field's history.

// Picks one of data into aspect, the value it shows preselected; no dialog opens when data is
// empty.
void showSelectionDialog(const QStringList &data,
                         Utils::StringAspect &aspect,
                         const QString &title = {},
                         const QString &text = {});
// The provider list: picks one into aspect (ccProvider or caProvider), then, when the provider
// changed, offers its default URL and a template that suits it.
void showProviderSelectionDialog(const QStringList &providers, Utils::StringAspect &aspect);
// One question, Yes by default: use the provider's default URL and a template that suits it for
// the requests the provider aspect is for. Not asked when both are in use already.
void offerProviderDefaults(Utils::StringAspect &providerAspect);
// What a model listing that brought no models met: the URL it asked, and why it failed (empty
// when the server answered with no models).
struct ListingOutcome
{
    QString urlTried;
    QString failure;
};

// Says that no models were found, and why, and offers the ways on: provider, URL, manual entry.
void showModelsNotFoundDialog(Utils::StringAspect &aspect, const ListingOutcome &outcome = {});
// Manual entry of a model name, offering the models used before.
void showModelsNotSupportedDialog(Utils::StringAspect &aspect);
// The same entry for a server that answered but lists no models, saying so first.
void showModelsNotListedDialog(Utils::StringAspect &aspect);
// Picks or types a URL: the providers' defaults, then the URLs used before.
void showUrlSelectionDialog(Utils::StringAspect &aspect, const QStringList &predefinedUrls);

} // namespace Tesselo::Settings
