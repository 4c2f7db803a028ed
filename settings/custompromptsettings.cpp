/*
 * Builds the options page on which a user edits, saves, loads and resets the JSON request template
 * for fill-in-the-middle completion. The page object registers at library load but reaches the
 * settings through customPromptSettings(), which constructs them on first use. Their constructor
 * gives the template its key and default, reads the stored value, connects the three buttons and
 * hands over the layout. The template has two states that matter throughout: the applied value,
 * which saving to a file writes, and the volatile value in the editor, which loading from a file
 * replaces.
 */
#include "custompromptsettings.h"

#include "llmcore/filewriting.h"
#include "llmcore/tesselotr.h"
#include "settingspageconstants.h"
#include "settingsutils.h"
#include "trconstants.h"

#include <coreplugin/dialogs/ioptionspage.h>
#include <coreplugin/icore.h>
#include <utils/layoutbuilder.h>

#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMessageBox>
#include <QSaveFile>
#include <QTextEdit>
#include <QTextStream>

namespace Tesselo::Settings {

namespace {

// The text has to stay valid JSON before the placeholders are filled in, so each placeholder
// stands inside a string. With no instructions, a prefix of a( and a suffix of ) the prompt
// becomes <fim_prefix>a(<fim_suffix>)<fim_middle>. The same three markers are repeated in the stop
// list, so a change to the markers in the prompt belongs there too.
const char defaultTemplate[] = R"({
  "prompt": "{{TESSELO_INSTRUCTIONS}}<fim_prefix>{{TESSELO_PREFIX}}<fim_suffix>{{TESSELO_SUFFIX}}<fim_middle>",
  "options": {
    "temperature": 0.7,
    "top_p": 0.95,
    "top_k": 40,
    "num_predict": 100,
    "stop": [
      "<|endoftext|>",
      "<file_sep>",
      "<fim_prefix>",
      "<fim_suffix>",
      "<fim_middle>"
    ],
    "frequency_penalty": 0,
    "presence_penalty": 0
  },
  "stream": true
})";

// QT_TRANSLATE_NOOP only marks the text for extraction and leaves it untranslated; the lookup
// happens in the constructor with Tr::tr(legend), once translations can be asked for.
const char legend[] = QT_TRANSLATE_NOOP(
    "QtC::Tesselo",
    "Prompt components:\n"
    "- model is set on General Page\n"
    "- {{TESSELO_INSTRUCTIONS}}: Placeholder for specific instructions or context.\n"
    "- {{TESSELO_PREFIX}}: Will be replaced with the actual code before the cursor.\n"
    "- {{TESSELO_SUFFIX}}: Will be replaced with the actual code after the cursor.\n");

} // namespace

CodeTextAspect::CodeTextAspect(Utils::AspectContainer *container)
    : Utils::StringAspect(container)
{
    // A multi-line display, which is what makes the base class create the text edit that
    // addToLayoutImpl() looks for.
    setDisplayStyle(TextEditDisplay);
}

void CodeTextAspect::addToLayoutImpl(Layouting::Layout &parent)
{
    // The base class creates the widgets here, so this call has to come first; before it there
    // would be no text edit to adjust.
    Utils::StringAspect::addToLayoutImpl(parent);
    forEachSubWidget([](QWidget *widget) {
        // The cast picks out the text edit and skips other widgets of the aspect, such as a label.
        if (auto editor = qobject_cast<QTextEdit *>(widget)) {
            editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            editor->setLineWrapMode(QTextEdit::NoWrap);
        }
    });
}

CustomPromptSettings &customPromptSettings()
{
    // Constructed on the first call and shared from then on; callers get a reference and never own
    // it.
    static CustomPromptSettings settings;
    return settings;
}

CustomPromptSettings::CustomPromptSettings()
{
    // Edits stay volatile until Apply, which is what lets loadCustomTemplate() put a text in the
    // editor without changing the template in use.
    setAutoApply(false);
    setDisplayName(Tr::tr("Custom Prompt"));

    customJsonLabel.setLabelText(Tr::tr("Custom JSON Template:"));
    customJsonLabel.setDisplayStyle(Utils::StringAspect::LabelDisplay);

    // Only the template gets a settings key. The caption and the legend have none, so they are not
    // stored.
    customJsonTemplate.setSettingsKey("Tesselo.customJsonTemplate");
    customJsonTemplate.setDefaultValue(QString::fromUtf8(defaultTemplate));

    customJsonLegend.setLabelText(Tr::tr(legend));
    customJsonLegend.setDisplayStyle(Utils::StringAspect::LabelDisplay);

    saveCustomTemplateButton.m_buttonText = Tr::tr("Save Custom Template to JSON");
    loadCustomTemplateButton.m_buttonText = Tr::tr("Load Custom Template from JSON");
    resetToDefaults.m_buttonText = QString::fromUtf8(TrConstants::RESET_TO_DEFAULTS);

    // Comes after the key and the default are set: the key says what to look up, and the default
    // stands when nothing has been stored yet.
    readSettings();

    connect(&saveCustomTemplateButton,
            &ButtonAspect::clicked,
            this,
            &CustomPromptSettings::saveCustomTemplate);
    connect(&loadCustomTemplateButton,
            &ButtonAspect::clicked,
            this,
            &CustomPromptSettings::loadCustomTemplate);
    connect(&resetToDefaults,
            &ButtonAspect::clicked,
            this,
            &CustomPromptSettings::resetSettingsToDefaults);

    // Only stores the function; the widgets are created when the page is shown, so the lambda may
    // run more than once and must not keep widgets between runs.
    setLayouter([this] {
        using namespace Layouting;
        // The editor takes the width and the height; the buttons beside it and the help below
        // keep their natural size.
        return Column{
            Group{
                title(Tr::tr("Custom prompt for FIM model")),
                Column{Row{customJsonLabel, Stretch(1), resetToDefaults},
                       Row{customJsonTemplate,
                           Column{saveCustomTemplateButton, loadCustomTemplateButton, Stretch(1)}},
                       customJsonLegend}},
        };
    });
}

void CustomPromptSettings::saveCustomTemplate()
{
    const QString fileName = QFileDialog::getSaveFileName(Core::ICore::dialogParent(),
                                                          Tr::tr("Save JSON Template"),
                                                          QString(),
                                                          Tr::tr("JSON Files (*.json)"));
    // A cancelled dialog returns an empty name, which ends the save without a message.
    if (fileName.isEmpty())
        return;

    // Written to a temporary file that replaces the old one only once complete, so a failed
    // write leaves an earlier copy whole.
    QSaveFile file(fileName);
    // The applied template, not what is being edited: that is what completion uses.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)
                         && LLMCore::writeAndCommit(file, customJsonTemplate.value().toUtf8());
    // The && skips the write when the file could not be opened, so a failed open and a failed
    // write or commit end in the same message.
    if (!written) {
        QMessageBox::critical(Core::ICore::dialogParent(),
                              Tr::tr("Save Failed"),
                              Tr::tr("Failed to save JSON template."));
        return;
    }
    QMessageBox::information(Core::ICore::dialogParent(),
                             Tr::tr("Save Successful"),
                             Tr::tr("JSON template has been saved successfully."));
}

// Takes the chosen file through three steps, open, read and parse, and touches the editor only
// after all of them. A file that cannot be opened or parsed leaves the current text as it was.
void CustomPromptSettings::loadCustomTemplate()
{
    const QString fileName = QFileDialog::getOpenFileName(Core::ICore::dialogParent(),
                                                          Tr::tr("Load JSON Template"),
                                                          QString(),
                                                          Tr::tr("JSON Files (*.json)"));
    if (fileName.isEmpty())
        return;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::critical(Core::ICore::dialogParent(),
                              Tr::tr("Load Failed"),
                              Tr::tr("Failed to load JSON template."));
        return;
    }
    QTextStream in(&file);
    const QString content = in.readAll();
    file.close();

    QJsonParseError error;
    // Only the error is of interest; the parsed document is dropped and the text itself is kept,
    // so indentation and key order survive. The check covers JSON syntax alone: a file holding
    // just {} passes although it has no prompt, while an empty file is refused.
    QJsonDocument::fromJson(content.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        QMessageBox::critical(Core::ICore::dialogParent(),
                              Tr::tr("Invalid JSON"),
                              Tr::tr("The selected file contains invalid JSON."));
        return;
    }

    // Replaces the text being edited, not the applied template. Until Apply, completion keeps the
    // earlier template, and saveCustomTemplate() would write that earlier one as well.
    customJsonTemplate.setVolatileValue(content);
    QMessageBox::information(Core::ICore::dialogParent(),
                             Tr::tr("Load Successful"),
                             Tr::tr("JSON template has been loaded successfully."));
}

void CustomPromptSettings::resetSettingsToDefaults()
{
    // The caption and the help are texts of the page, not settings.
    confirmAndResetToDefaults(*this, {&customJsonLabel, &customJsonLegend});
}

class CustomPromptSettingsPage final : public Core::IOptionsPage
{
public:
    CustomPromptSettingsPage()
    {
        setId(Constants::CUSTOM_PROMPT_SETTINGS_PAGE_ID);
        setDisplayName(Tr::tr("Custom Prompt"));
        setCategory(Constants::SETTINGS_CATEGORY);
        // A function rather than a pointer, so that creating this page at library load does not
        // construct the settings that early.
        setSettingsProvider([] { return &customPromptSettings(); });
    }
};

// Registered with the host when the library is loaded, before any plug-in hook runs.
const CustomPromptSettingsPage theCustomPromptSettingsPage;

} // namespace Tesselo::Settings
