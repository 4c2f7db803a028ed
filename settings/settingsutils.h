#pragma once

#include <utils/aspects.h>

namespace Core {
class IOptionsPage;
}

namespace Tesselo::Settings {

// Puts the aspect's pending value back to its default, as an edit on the page would: the page
// shows it at once, and it becomes the value on Apply (at once for an auto-applying aspect).
// An aspect already showing its default is left alone.
template<typename AspectType>
void resetAspect(AspectType &aspect)
{
    aspect.setVolatileValue(aspect.defaultValue());
}

// Files the page under the plug-in's own category of the options dialog, with its name and icon.
void placeInTesseloCategory(Core::IOptionsPage &page);

// The question every page asks before "Reset Page to Defaults" goes ahead, over the host's
// dialog parent. True only when the user answered Yes.
bool confirmResetToDefaults();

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
