#pragma once

#include "buttonaspect.h"

#include <utils/aspects.h>

namespace Tesselo::Settings {

// A text setting edited as code: the text edit uses a fixed-pitch font and never breaks lines
// (least of all inside a placeholder); a long line scrolls instead.
class CodeTextAspect final : public Utils::StringAspect
{
    Q_OBJECT

public:
    explicit CodeTextAspect(Utils::AspectContainer *container = nullptr);

protected:
    void addToLayoutImpl(Layouting::Layout &parent) override;
};

// The JSON request template of the custom fill-in-the-middle template, with saving to and
// loading from JSON files. Edits, loads and resets take effect on Apply.
class CustomPromptSettings final : public Utils::AspectContainer
{
    Q_OBJECT

public:
    CustomPromptSettings();

    Utils::StringAspect customJsonLabel{this};
    CodeTextAspect customJsonTemplate{this};
    Utils::StringAspect customJsonLegend{this};
    ButtonAspect saveCustomTemplateButton{this};
    ButtonAspect loadCustomTemplateButton{this};
    ButtonAspect resetToDefaults{this};

    void saveCustomTemplate();
    void loadCustomTemplate();
    void resetSettingsToDefaults();
};

CustomPromptSettings &customPromptSettings();

} // namespace Tesselo::Settings
