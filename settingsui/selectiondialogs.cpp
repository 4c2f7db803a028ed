#include "selectiondialogs.h"

#include "setupcheckdialog.h"

#include "diagnostics/setupcheck.h"
#include "llmcore/provider.h"
#include "llmcore/providersmanager.h"
#include "llmcore/tesselotr.h"
#include "settings/generalsettings.h"
#include "settings/settingsdialog.h"
#include "settings/trconstants.h"

#include <coreplugin/icore.h>
#include <utils/aspects.h>
#include <utils/qtcsettings.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

namespace Tesselo::Settings {

namespace {

QString text(const char *constant)
{
    return QString::fromUtf8(constant);
}

// A template that suits the provider for code completion or for chat, as the setup check
// judges it.
QString suitedTemplate(const QString &providerName, bool completion)
{
    return Diagnostics::suggestedTemplate(providerName,
                                          completion ? LLMCore::RequestType::CodeCompletion
                                                     : LLMCore::RequestType::Chat);
}

// The history of the field the aspect belongs to; empty for the fields that keep none.
Utils::Key historyKeyOf(const Utils::StringAspect &aspect)
{
    const GeneralSettings &s = generalSettings();
    if (&aspect == &s.ccModel)
        return "Tesselo.ccModelHistory";
    if (&aspect == &s.caModel)
        return "Tesselo.caModelHistory";
    if (&aspect == &s.ccUrl)
        return "Tesselo.ccUrlHistory";
    if (&aspect == &s.caUrl)
        return "Tesselo.caUrlHistory";
    return {};
}

// The host's history completers keep a field's list in the settings store under this key,
// newest first, and read it when a field's completer is made.
Utils::Key historySettingsKey(const Utils::StringAspect &aspect)
{
    const Utils::Key key = historyKeyOf(aspect);
    if (key.isEmpty())
        return {};
    return "CompleterHistory/" + key;
}

QStringList historyOf(const Utils::StringAspect &aspect)
{
    const Utils::Key key = historySettingsKey(aspect);
    if (key.isEmpty())
        return {};
    return Utils::BaseAspect::qtcSettings()->value(key).toStringList();
}

// Puts entry first in the aspect's history, without an older copy of it, as typing it into the
// field does; the list stays bounded.
void addToHistory(const Utils::StringAspect &aspect, const QString &entry)
{
    constexpr qsizetype maximumEntries = 50;
    const Utils::Key key = historySettingsKey(aspect);
    if (key.isEmpty())
        return;
    Utils::QtcSettings *settings = Utils::BaseAspect::qtcSettings();
    QStringList entries = settings->value(key).toStringList();
    entries.removeAll(entry);
    entries.prepend(entry);
    while (entries.size() > maximumEntries)
        entries.removeLast();
    settings->setValue(key, entries);
    settings->sync();
}

// Stored at once: the options dialog's Cancel must not undo a choice made in a dialog. The
// choice also counts as used before, as a value typed into the field does.
void takeChoice(Utils::StringAspect &aspect, const QString &choice)
{
    aspect.setValue(choice);
    generalSettings().writeSettings();
    addToHistory(aspect, choice);
}

// The combo box and the two buttons shared by the model and URL entry dialogs. OK takes the
// trimmed text and stores it at once; an all-blank entry keeps the dialog open.
void runEntryDialog(SettingsDialog &dialog, const QStringList &items, Utils::StringAspect &aspect)
{
    QComboBox *comboBox = dialog.addComboBox(items, aspect.volatileValue(), true);
    // The entry starts from the value the field shows, listed or not: OK or Return keeps it.
    comboBox->setEditText(aspect.volatileValue());
    dialog.addSpacing(12);

    auto *cancelButton = new QPushButton(text(TrConstants::CANCEL), &dialog);
    auto *okButton = new QPushButton(text(TrConstants::OK), &dialog);
    dialog.buttonLayout()->addWidget(cancelButton);
    dialog.buttonLayout()->addWidget(okButton);
    // Return in the combo box takes what was typed, as in any other entry dialog.
    okButton->setDefault(true);

    QObject::connect(cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(okButton, &QPushButton::clicked, &dialog, [&] {
        const QString value = comboBox->currentText().trimmed();
        if (value.isEmpty())
            return;
        takeChoice(aspect, value);
        dialog.accept();
    });

    comboBox->setFocus();
    dialog.exec();
}

} // namespace

void showSelectionDialog(const QStringList &data,
                         Utils::StringAspect &aspect,
                         const QString &title,
                         const QString &text)
{
    if (data.isEmpty())
        return;

    QInputDialog dialog(Core::ICore::dialogParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setComboBoxItems(data);
    dialog.setComboBoxEditable(false);
    // The value the field shows is preselected, so that Return keeps it; the first entry only
    // when it is not listed.
    if (data.contains(aspect.volatileValue()))
        dialog.setTextValue(aspect.volatileValue());
    dialog.setFixedSize(400, 150);

    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString choice = dialog.textValue();
    if (!choice.isEmpty())
        takeChoice(aspect, choice);
}

void showProviderSelectionDialog(const QStringList &providers, Utils::StringAspect &aspect)
{
    const QString before = aspect.volatileValue();
    showSelectionDialog(providers, aspect, Tr::tr("Select LLM Provider"), Tr::tr("Providers:"));
    if (aspect.value() != before)
        offerProviderDefaults(aspect);
}

void offerProviderDefaults(Utils::StringAspect &providerAspect)
{
    GeneralSettings &s = generalSettings();
    const bool completion = &providerAspect == &s.ccProvider;
    if (!completion && &providerAspect != &s.caProvider)
        return;
    const QString providerName = providerAspect.value();
    LLMCore::Provider *provider
        = LLMCore::ProvidersManager::instance()->getProviderByName(providerName);
    if (!provider)
        return;
    Utils::StringAspect &urlAspect = completion ? s.ccUrl : s.caUrl;
    Utils::StringAspect &templateAspect = completion ? s.ccTemplate : s.caTemplate;
    const QString url = provider->url();
    const QString suited = suitedTemplate(providerName, completion);
    if (urlAspect.volatileValue() == url && templateAspect.volatileValue() == suited)
        return;

    QMessageBox question(
        QMessageBox::Question,
        Tr::tr("Provider Changed"),
        Tr::tr("Use the default URL of %1, %2, and the template \"%3\", which "
               "suits it, for %4?")
            .arg(
                providerName, url, suited, completion ? Tr::tr("code completion") : Tr::tr("chat")),
        QMessageBox::Yes | QMessageBox::No,
        Core::ICore::dialogParent());
    question.setInformativeText(
        Tr::tr("No keeps the URL %1 and the template \"%2\".")
            .arg(urlAspect.volatileValue(), templateAspect.volatileValue()));
    question.setTextFormat(Qt::PlainText);
    question.setDefaultButton(QMessageBox::Yes);
    if (question.exec() != QMessageBox::Yes)
        return;
    takeChoice(urlAspect, url);
    takeChoice(templateAspect, suited);
}

void showModelsNotFoundDialog(Utils::StringAspect &aspect, const ListingOutcome &outcome)
{
    SettingsDialog dialog(text(TrConstants::CONNECTION_ERROR), Core::ICore::dialogParent());
    dialog.addLabel(text(TrConstants::NO_MODELS_FOUND));
    dialog.addLabel(text(TrConstants::CHECK_CONNECTION));
    // What the listing that led here met. The server's words are shown as they are, never as
    // markup.
    const auto addPlainLabel = [&dialog](const QString &line) {
        dialog.addLabel(line)->setTextFormat(Qt::PlainText);
    };
    if (!outcome.failure.isEmpty()) {
        addPlainLabel(text(TrConstants::LISTING_URL_TRIED).arg(outcome.urlTried));
        addPlainLabel(text(TrConstants::LISTING_FAILURE_REASON).arg(outcome.failure));
    } else {
        addPlainLabel(text(TrConstants::LISTING_EMPTY));
    }
    dialog.addSpacing(12);

    GeneralSettings &s = generalSettings();
    ButtonAspect *providerButton = nullptr;
    ButtonAspect *urlButton = nullptr;
    Diagnostics::SetupCheck::Targets checkTargets
        = Diagnostics::SetupCheck::Targets::CompletionAndChat;
    if (&aspect == &s.ccModel) {
        providerButton = &s.ccSelectProvider;
        urlButton = &s.ccSetUrl;
        checkTargets = Diagnostics::SetupCheck::Targets::CompletionOnly;
    } else if (&aspect == &s.caModel) {
        providerButton = &s.caSelectProvider;
        urlButton = &s.caSetUrl;
        checkTargets = Diagnostics::SetupCheck::Targets::ChatOnly;
    }

    // The way on is taken after this dialog has closed, so no two dialogs are open at once.
    std::function<void()> next;
    const auto addWayOn = [&](const char *label, std::function<void()> action) {
        auto *button = new QPushButton(text(label), &dialog);
        dialog.buttonLayout()->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &next, action] {
            next = action;
            dialog.close();
        });
    };

    if (providerButton && urlButton) {
        addWayOn(TrConstants::SELECT_PROVIDER,
                 [providerButton] { emit providerButton->clicked(); });
        addWayOn(TrConstants::SELECT_URL, [urlButton] { emit urlButton->clicked(); });
        addWayOn(TrConstants::ENTER_MODEL_MANUALLY,
                 [&aspect] { showModelsNotSupportedDialog(aspect); });
    }
    // The check window is not modal: opened under this modal dialog it would take no input.
    addWayOn(TrConstants::CHECK_SETUP, [checkTargets] { showSetupCheckDialog(checkTargets); });

    auto *closeButton = new QPushButton(text(TrConstants::CLOSE), &dialog);
    dialog.buttonLayout()->addWidget(closeButton);
    QObject::connect(closeButton, &QPushButton::clicked, &dialog, &QDialog::close);

    dialog.exec();
    if (next)
        next();
}

void showModelsNotSupportedDialog(Utils::StringAspect &aspect)
{
    SettingsDialog dialog(text(TrConstants::MODEL_SELECTION), Core::ICore::dialogParent());
    dialog.addLabel(text(TrConstants::MODEL_LISTING_NOT_SUPPORTED_INFO));
    dialog.addSpacing(12);
    runEntryDialog(dialog, historyOf(aspect), aspect);
}

void showModelsNotListedDialog(Utils::StringAspect &aspect)
{
    SettingsDialog dialog(text(TrConstants::MODEL_SELECTION), Core::ICore::dialogParent());
    dialog.addLabel(text(TrConstants::LISTING_EMPTY));
    dialog.addLabel(text(TrConstants::MODEL_LISTING_NOT_SUPPORTED_INFO));
    dialog.addSpacing(12);
    runEntryDialog(dialog, historyOf(aspect), aspect);
}

void showUrlSelectionDialog(Utils::StringAspect &aspect, const QStringList &predefinedUrls)
{
    SettingsDialog dialog(text(TrConstants::URL_SELECTION), Core::ICore::dialogParent());
    dialog.addLabel(text(TrConstants::URL_SELECTION_INFO));
    dialog.addSpacing(12);

    QStringList items = predefinedUrls + historyOf(aspect);
    // A provider default that is also in the history keeps its place among the defaults.
    items.removeDuplicates();
    runEntryDialog(dialog, items, aspect);
}

} // namespace Tesselo::Settings
