/*
 * Configures single aspects for the settings pages, links one aspect's enabled state to a switch,
 * and resets a container after a confirmation. The init functions write key, texts, range and
 * default into the aspect and keep no reference to it. Run them before the settings are read,
 * because setting a default also sets the value and would replace a stored one.
 */
#include "settingsutils.h"

#include "llmcore/tesselotr.h"
#include "trconstants.h"

#include <coreplugin/icore.h>

#include <QMessageBox>

namespace Tesselo::Settings {

namespace {

// Only marked for translation here; the lookup happens when initOllamaLivetime() passes it to
// Tr::tr(). The context named here must match that of Tr, or the translation is not found.
const char livetimeToolTip[]
    = QT_TRANSLATE_NOOP("QtC::Tesselo",
                        "Time to suspend Ollama after completion request (in minutes), "
                        "Only Ollama,  -1 to disable");

} // namespace

bool confirmAndResetToDefaults(Utils::AspectContainer &container,
                               const QList<const Utils::BaseAspect *> &keep)
{
    const QMessageBox::StandardButton answer
        = QMessageBox::question(Core::ICore::dialogParent(),
                                QString::fromUtf8(TrConstants::RESET_SETTINGS),
                                QString::fromUtf8(TrConstants::CONFIRMATION),
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No);
    // Closing the box without choosing counts as No, so it leaves the container untouched.
    if (answer != QMessageBox::Yes)
        return false;
    for (Utils::BaseAspect *aspect : container) {
        // The comparison is by address: keep names the aspect objects themselves, not their keys
        // or values.
        if (!keep.contains(aspect))
            resetAspect(*aspect);
    }
    return true;
}

void enableWhileOff(Utils::BaseAspect &aspect, Utils::BoolAspect &offSwitch)
{
    const auto follow = [&aspect, &offSwitch] {
        // The volatile value is what the page shows now, so the aspect follows a click before
        // Apply: switch on gives setEnabled(false).
        aspect.setEnabled(!offSwitch.volatileValue());
    };
    // With the aspect as context object, the connection ends when either aspect is destroyed, so
    // the captured references are not used after that.
    QObject::connect(&offSwitch, &Utils::BaseAspect::volatileValueChanged, &aspect, follow);
    // The signal reports changes only, so the initial state has to be set by hand.
    follow();
}

void initBoolAspect(Utils::BoolAspect &aspect,
                    const Utils::Key &key,
                    const QString &label,
                    bool defaultValue)
{
    aspect.setSettingsKey(key);
    aspect.setLabel(label);
    aspect.setDefaultValue(defaultValue);
}

void initIntegerAspect(Utils::IntegerAspect &aspect,
                       const Utils::Key &key,
                       const QString &label,
                       qint64 defaultValue,
                       qint64 minimum,
                       qint64 maximum)
{
    aspect.setSettingsKey(key);
    aspect.setLabelText(label);
    aspect.setRange(minimum, maximum);
    aspect.setDefaultValue(defaultValue);
}

void initDoubleAspect(Utils::DoubleAspect &aspect,
                      const Utils::Key &key,
                      const QString &label,
                      double defaultValue,
                      double minimum,
                      double maximum)
{
    aspect.setSettingsKey(key);
    aspect.setLabelText(label);
    aspect.setRange(minimum, maximum);
    aspect.setSingleStep(0.1);
    aspect.setDefaultValue(defaultValue);
}

void initOllamaLivetime(Utils::StringAspect &aspect, const Utils::Key &key)
{
    aspect.setSettingsKey(key);
    aspect.setLabelText(Tr::tr("Livetime:"));
    aspect.setToolTip(Tr::tr(livetimeToolTip));
    aspect.setDisplayStyle(Utils::StringAspect::LineEditDisplay);
    // The value is text that carries its own unit, and nothing here checks what the user types
    // instead.
    aspect.setDefaultValue(QStringLiteral("5m"));
}

// Unlike initOllamaLivetime(), this sets no display style, so the aspect keeps the one it already
// has.
void initApiKey(Utils::StringAspect &aspect, const Utils::Key &key, const QString &label)
{
    aspect.setSettingsKey(key);
    aspect.setLabelText(label);
    aspect.setPlaceHolderText(Tr::tr("Enter your API key here"));
    aspect.setDefaultValue({});
}

} // namespace Tesselo::Settings
