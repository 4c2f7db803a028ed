#pragma once

namespace Tesselo::Settings {

// Puts the aspect's pending value back to its default, as an edit on the page would: the page
// shows it at once, and it becomes the value on Apply (at once for an auto-applying aspect).
// An aspect already showing its default is left alone.
template<typename AspectType>
void resetAspect(AspectType &aspect)
{
    aspect.setVolatileValue(aspect.defaultValue());
}

} // namespace Tesselo::Settings
