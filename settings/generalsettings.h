#pragma once

#include "buttonaspect.h"

#include "llmcore/tesselo_global.h"

#include <utils/aspects.h>

namespace Tesselo::Settings {

// The master and logging switches, and where completion (cc) and chat (ca) requests go:
// provider, model, template and server URL. Edits on the page take effect on Apply.
class TESSELO_EXPORT GeneralSettings final : public Utils::AspectContainer
{
    Q_OBJECT

public:
    GeneralSettings();

    Utils::BoolAspect enableTesselo{this};
    Utils::BoolAspect enableLogging{this};

    ButtonAspect resetToDefaults{this};

    Utils::StringAspect ccProvider{this};
    ButtonAspect ccSelectProvider{this};
    Utils::StringAspect ccModel{this};
    ButtonAspect ccSelectModel{this};
    Utils::StringAspect ccTemplate{this};
    ButtonAspect ccSelectTemplate{this};
    Utils::StringAspect ccUrl{this};
    ButtonAspect ccSetUrl{this};

    Utils::StringAspect caProvider{this};
    ButtonAspect caSelectProvider{this};
    Utils::StringAspect caModel{this};
    ButtonAspect caSelectModel{this};
    Utils::StringAspect caTemplate{this};
    ButtonAspect caSelectTemplate{this};
    Utils::StringAspect caUrl{this};
    ButtonAspect caSetUrl{this};

    // Runs the setup check against the applied settings and shows its verdicts.
    ButtonAspect checkSetup{this};

    void setupConnections();
    void resetPageToDefaults();
};

TESSELO_EXPORT GeneralSettings &generalSettings();

} // namespace Tesselo::Settings
