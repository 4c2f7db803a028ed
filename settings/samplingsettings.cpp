/*
 * Creates one page's sampling aspects inside the given container, configures them and lays them
 * out in two groups. The calls must come in this order: construction, setup(), the container's
 * read of its settings, setEnablers(). Temperature and the token limit take their defaults from
 * the page; the other parameters are pairs of a switch and a value whose defaults are fixed here.
 */
#include "samplingsettings.h"

#include "settingsutils.h"

#include "llmcore/tesselotr.h"

namespace Tesselo::Settings {

// Members are initialised in the order the header declares them, whatever the order of this list,
// so the declarations decide the order in which the aspects join the container.
SamplingSettings::SamplingSettings(Utils::AspectContainer *container)
    : temperature(container)
    , maxTokens(container)
    , useTopP(container)
    , topP(container)
    , useTopK(container)
    , topK(container)
    , usePresencePenalty(container)
    , presencePenalty(container)
    , useFrequencyPenalty(container)
    , frequencyPenalty(container)
{}

void SamplingSettings::setup(const Keys &keys, const Defaults &defaults)
{
    initDoubleAspect(
        temperature, keys.temperature, Tr::tr("Temperature:"), defaults.temperature, 0.0, 2.0);
    initIntegerAspect(
        maxTokens, keys.maxTokens, Tr::tr("Max Tokens:"), defaults.maxTokens, -1, 10000);

    initBoolAspect(useTopP, keys.useTopP, Tr::tr("Top P:"), false);
    // The label stays empty because the switch in front of the value, in the same grid row,
    // already names it. The same holds for the three values below.
    initDoubleAspect(topP, keys.topP, {}, 0.9, 0.0, 1.0);
    initBoolAspect(useTopK, keys.useTopK, Tr::tr("Top K:"), false);
    initIntegerAspect(topK, keys.topK, {}, 50, 1, 1000);
    initBoolAspect(usePresencePenalty, keys.usePresencePenalty, Tr::tr("Presence Penalty:"), false);
    initDoubleAspect(presencePenalty, keys.presencePenalty, {}, 0.0, -2.0, 2.0);
    initBoolAspect(
        useFrequencyPenalty, keys.useFrequencyPenalty, Tr::tr("Frequency Penalty:"), false);
    initDoubleAspect(frequencyPenalty, keys.frequencyPenalty, {}, 0.0, -2.0, 2.0);
}

void SamplingSettings::setEnablers()
{
    // The starting state comes from the switch, so its stored value must already be in place.
    topP.setEnabler(&useTopP);
    topK.setEnabler(&useTopK);
    presencePenalty.setEnabler(&usePresencePenalty);
    frequencyPenalty.setEnabler(&useFrequencyPenalty);
}

Layouting::Group SamplingSettings::generalGroup()
{
    using namespace Layouting;
    // br starts a new grid row, and the stretch takes the spare width so that the fields stay
    // compact.
    return Group{title(Tr::tr("General Parameters")),
                 Row{Grid{temperature, br, maxTokens}, Stretch(1)}};
}

Layouting::Group SamplingSettings::advancedGroup()
{
    using namespace Layouting;
    return Group{title(Tr::tr("Advanced Parameters")),
                 Row{Grid{useTopP,
                          topP,
                          br,
                          useTopK,
                          topK,
                          br,
                          usePresencePenalty,
                          presencePenalty,
                          br,
                          useFrequencyPenalty,
                          frequencyPenalty},
                     Stretch(1)}};
}

} // namespace Tesselo::Settings
