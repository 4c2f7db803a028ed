#pragma once

#include <utils/aspects.h>

namespace Tesselo::Settings {

// Puts the aspect's pending value back to its default, as an edit on the page would: the page
// shows it at once, and it becomes the value on Apply (at once for an auto-applying aspect).
// An aspect already showing its default is left alone; one without a value (a button) too.
template<typename AspectType>
void resetAspect(AspectType &aspect)
{
    aspect.setVolatileVariantValue(aspect.defaultVariantValue());
}

// "Reset Page to Defaults": asks first, over the host's dialog parent, with No as the answer
// that Return gives; on Yes resets every aspect of the container, in its order, except those
// in keep. True when the user answered Yes.
bool confirmAndResetToDefaults(Utils::AspectContainer &container,
                               const QList<const Utils::BaseAspect *> &keep = {});

// The inverse of BaseAspect::setEnabler: the aspect is enabled while the switch's edited value
// is off. Set it up after the container read its settings.
void enableWhileOff(Utils::BaseAspect &aspect, Utils::BoolAspect &offSwitch);

// The setup the pages give their plain value aspects. The default comes last, so that a number
// is already checked against its range when it becomes the value.
void initBoolAspect(Utils::BoolAspect &aspect,
                    const Utils::Key &key,
                    const QString &label,
                    bool defaultValue);
void initIntegerAspect(Utils::IntegerAspect &aspect,
                       const Utils::Key &key,
                       const QString &label,
                       qint64 defaultValue,
                       qint64 minimum,
                       qint64 maximum);
// Steps by 0.1, which suits every sampling parameter.
void initDoubleAspect(Utils::DoubleAspect &aspect,
                      const Utils::Key &key,
                      const QString &label,
                      double defaultValue,
                      double minimum,
                      double maximum);

// How long Ollama keeps the model loaded after a request, as Ollama writes it ("5m").
void initOllamaLivetime(Utils::StringAspect &aspect, const Utils::Key &key);

// A field for an API key: empty by default, with a hint to enter one.
void initApiKey(Utils::StringAspect &aspect, const Utils::Key &key, const QString &label);

} // namespace Tesselo::Settings
