#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

namespace Tesselo::LLMCore {

// Whether the caller runs on the thread the application's GUI objects live on (documents,
// widgets, aspects, settings containers). Without an application there is only one thread.
inline bool isGuiThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

} // namespace Tesselo::LLMCore

// Stops debug and sanitizer builds where code that reads GUI-only objects runs on another
// thread (the language client's interface thread, say); release builds check nothing.
#define TESSELO_ASSERT_GUI_THREAD()                                                                \
    Q_ASSERT_X(::Tesselo::LLMCore::isGuiThread(), Q_FUNC_INFO, "called off the GUI thread")
