#pragma once

#include <utils/aspects.h>
#include <utils/layoutbuilder.h>

namespace Tesselo::Settings {

// The sampling parameters a model request sends: one set on the Code Completion page, one on the
// Chat Assistant page. Its aspects belong to the page's container (so they are read, written,
// applied and reset with the page, in their place among its aspects), each under the key that
// page has always stored it by.
class SamplingSettings
{
public:
    // The settings keys of one page's set, and its own defaults.
    struct Keys
    {
        const char *temperature;
        const char *maxTokens;
        const char *useTopP;
        const char *topP;
        const char *useTopK;
        const char *topK;
        const char *usePresencePenalty;
        const char *presencePenalty;
        const char *useFrequencyPenalty;
        const char *frequencyPenalty;
    };
    struct Defaults
    {
        double temperature;
        qint64 maxTokens;
    };

    explicit SamplingSettings(Utils::AspectContainer *container);

    // Keys, labels, ranges and defaults; before the container reads its settings.
    void setup(const Keys &keys, const Defaults &defaults);
    // A value that its switch leaves unused is not offered for editing; after the read.
    void setEnablers();

    // "General Parameters" and "Advanced Parameters" of the page.
    Layouting::Group generalGroup();
    Layouting::Group advancedGroup();

    Utils::DoubleAspect temperature;
    Utils::IntegerAspect maxTokens;
    Utils::BoolAspect useTopP;
    Utils::DoubleAspect topP;
    Utils::BoolAspect useTopK;
    Utils::IntegerAspect topK;
    Utils::BoolAspect usePresencePenalty;
    Utils::DoubleAspect presencePenalty;
    Utils::BoolAspect useFrequencyPenalty;
    Utils::DoubleAspect frequencyPenalty;
};

} // namespace Tesselo::Settings
