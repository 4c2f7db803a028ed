/*
 * Runs the modal dialogs through which a provider, model, template or URL can be picked or typed.
 * A confirmed value goes into the aspect the caller passed and is written to the settings at once,
 * without waiting for Apply. Model and URL entry share runEntryDialog(), while the dialog for a
 * missing model list stores nothing itself and leads on to another dialog. Several methods compare
 * the aspect's address with the container's members to tell completion from chat.
 */
#include "generalsettings.h"

#include "settingsdialog.h"
#include "trconstants.h"

#include <core/icore.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>

#include <functional>

namespace Tesselo::Settings {

namespace {

QString text(const char *constant)
{
    return QString::fromUtf8(constant);
}

// Reads the list that the field's history completer keeps, which lies under a prefix:
// "Tesselo.ccModelHistory" becomes "CompleterHistory/Tesselo.ccModelHistory". Without such an
// entry the result is an empty list.
QStringList historyOf(const QString &historyKey)
{
    const Utils::Key key = Utils::Key("CompleterHistory/") + historyKey.toUtf8();
    return Utils::BaseAspect::qtcSettings()->value(key).toStringList();
}

// The combo box and the two buttons shared by the model and URL entry dialogs. OK takes the
// trimmed text and stores it at once; an all-blank entry keeps the dialog open.
void runEntryDialog(SettingsDialog &dialog,
                    const QStringList &items,
                    Utils::StringAspect &aspect,
                    GeneralSettings &settings)
{
    // The dialog starts from the applied value, so an edit still waiting for Apply in the page's
    // field is not what it is given.
    QComboBox *comboBox = dialog.addComboBox(items, aspect.value(), true);
    dialog.addSpacing(12);

    auto *cancelButton = new QPushButton(text(TrConstants::CANCEL), &dialog);
    auto *okButton = new QPushButton(text(TrConstants::OK), &dialog);
    dialog.buttonLayout()->addWidget(cancelButton);
    dialog.buttonLayout()->addWidget(okButton);

    QObject::connect(cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Capturing by reference works because exec() below blocks until the dialog closes, so the
    // locals and parameters outlive every click. An entry of "  my-model " is stored as
    // "my-model"; Cancel leaves the aspect as it was.
    QObject::connect(okButton, &QPushButton::clicked, &dialog, [&] {
        const QString value = comboBox->currentText().trimmed();
        if (value.isEmpty())
            return;
        aspect.setValue(value);
        settings.writeSettings();
        dialog.accept();
    });

    comboBox->setFocus();
    dialog.exec();
}

} // namespace

// With nothing to choose from, no dialog appears and the aspect keeps its value. Inside this
// method the parameter text hides the helper text(), so a constant cannot be converted with it
// here.
void GeneralSettings::showSelectionDialog(const QStringList &data,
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
    dialog.setFixedSize(400, 150);

    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString choice = dialog.textValue();
    if (choice.isEmpty())
        return;
    // Stored at once: the options dialog's Cancel must not undo a choice made here.
    aspect.setValue(choice);
    writeSettings();
}

void GeneralSettings::showModelsNotFoundDialog(Utils::StringAspect &aspect)
{
    SettingsDialog dialog(text(TrConstants::CONNECTION_ERROR), Core::ICore::dialogParent());
    dialog.addLabel(text(TrConstants::NO_MODELS_FOUND));
    dialog.addLabel(text(TrConstants::CHECK_CONNECTION));
    dialog.addSpacing(12);

    ButtonAspect *providerButton = nullptr;
    ButtonAspect *urlButton = nullptr;
    // Finds the page buttons on the same side as the model: for caModel these are caSelectProvider
    // and caSetUrl. For an aspect that is neither model both stay null, and the dialog offers only
    // Close.
    if (&aspect == &ccModel) {
        providerButton = &ccSelectProvider;
        urlButton = &ccSetUrl;
    } else if (&aspect == &caModel) {
        providerButton = &caSelectProvider;
        urlButton = &caSetUrl;
    }

    // The way on is taken after this dialog has closed, so no two dialogs are open at once.
    std::function<void()> next;
    const auto addWayOn = [&](const char *label, std::function<void()> action) {
        auto *button = new QPushButton(text(label), &dialog);
        dialog.buttonLayout()->addWidget(button);
        // The action is captured by copy because it is a parameter of addWayOn(), which has
        // returned long before the click. The dialog and next live in the enclosing method until
        // after exec(), so references to them hold.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &next, action] {
            next = action;
            dialog.close();
        });
    };

    if (providerButton && urlButton) {
        // Emitting the page button's own signal runs whatever is connected to it, just as a click
        // on the page would.
        addWayOn(TrConstants::SELECT_PROVIDER,
                 [providerButton] { emit providerButton->clicked(); });
        addWayOn(TrConstants::SELECT_URL, [urlButton] { emit urlButton->clicked(); });
        addWayOn(TrConstants::ENTER_MODEL_MANUALLY,
                 [this, &aspect] { showModelsNotSupportedDialog(aspect); });
    }

    auto *closeButton = new QPushButton(text(TrConstants::CLOSE), &dialog);
    dialog.buttonLayout()->addWidget(closeButton);
    QObject::connect(closeButton, &QPushButton::clicked, &dialog, &QDialog::close);

    dialog.exec();
    // Stays empty after Close or when the window is dismissed, and then nothing follows.
    if (next)
        next();
}

void GeneralSettings::showModelsNotSupportedDialog(Utils::StringAspect &aspect)
{
    SettingsDialog dialog(text(TrConstants::MODEL_SELECTION), Core::ICore::dialogParent());
    dialog.addLabel(text(TrConstants::MODEL_LISTING_NOT_SUPPORTED_INFO));
    dialog.addSpacing(12);

    // An aspect other than ccModel gets the chat history.
    const QString historyKey = &aspect == &ccModel ? QStringLiteral("Tesselo.ccModelHistory")
                                                   : QStringLiteral("Tesselo.caModelHistory");
    runEntryDialog(dialog, historyOf(historyKey), aspect, *this);
}

void GeneralSettings::showUrlSelectionDialog(Utils::StringAspect &aspect,
                                             const QStringList &predefinedUrls)
{
    SettingsDialog dialog(text(TrConstants::URL_SELECTION), Core::ICore::dialogParent());
    dialog.addLabel(text(TrConstants::URL_SELECTION_INFO));
    dialog.addSpacing(12);

    const QString historyKey = &aspect == &ccUrl ? QStringLiteral("Tesselo.ccUrlHistory")
                                                 : QStringLiteral("Tesselo.caUrlHistory");
    // Defaults come first and the first of two equal entries is kept: defaults A, B with history
    // C, A give A, B, C.
    QStringList items = predefinedUrls + historyOf(historyKey);
    // A provider default that is also in the history keeps its place among the defaults.
    items.removeDuplicates();
    runEntryDialog(dialog, items, aspect, *this);
}

} // namespace Tesselo::Settings
