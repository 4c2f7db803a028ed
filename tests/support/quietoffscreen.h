#pragma once

#include <QString>
#include <QtGlobal>

namespace TestSupport {

// The offscreen platform warns each time a window is sized or a menu grabs the keyboard; in a
// suite of windows and dialogs that says nothing and buries what does. Everything else passes
// to the handler that was there before. Call once, from initTestCase.
inline void hideOffscreenPlatformNoise()
{
    static QtMessageHandler previousHandler = nullptr;
    previousHandler = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (message.contains(QLatin1String("propagateSizeHints"))
                || message.contains(QLatin1String("does not support grabbing the keyboard")))
                return;
            if (previousHandler)
                previousHandler(type, context, message);
        });
}

} // namespace TestSupport
