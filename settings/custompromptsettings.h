#pragma once

#include "buttonaspect.h"

#include <utils/aspects.h>

namespace Tesselo::Settings {

// The JSON request template of the custom fill-in-the-middle template, with saving to and
// loading from JSON files. Edits, loads and resets take effect on Apply.
class CustomPromptSettings final : public Utils::AspectContainer
{
    Q_OBJECT

public:
    CustomPromptSettings();

    Utils::StringAspect customJsonLabel{this};
    Utils::StringAspect customJsonTemplate{this};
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
