#pragma once

#include <extensionsystem/iplugin.h>

#include <QDebug>
#include <QTimer>
#include <QVariant>

// Shared behaviour of the test plug-ins: every hook is announced as an info message
// "<name>: <hook>", which the test collects with a message handler, so the order is visible
// even after the plug-in object is gone.
//
// The dynamic property "shutdownDelay" (set by the test) makes the shut-down asynchronous:
// 0 finishes inside the hook, a positive value finishes that many milliseconds later, and -1
// never finishes.
// A static object of the library: it announces "<name>: library loaded" when the dynamic linker
// loads the library, which reading the metadata must not do.
struct LibraryLoadMarker
{
    explicit LibraryLoadMarker(const char *name) { qInfo("%s: library loaded", name); }
};

class TestPluginBase : public ExtensionSystem::IPlugin
{
public:
    explicit TestPluginBase(const char *name)
        : m_name(name)
    {}
    ~TestPluginBase() override { announce("destroyed"); }

    using ExtensionSystem::IPlugin::initialize;
    void extensionsInitialized() override { announce("extensionsInitialized"); }
    bool delayedInitialize() override
    {
        announce("delayedInitialize");
        return true;
    }
    ShutdownFlag aboutToShutdown() override
    {
        announce("aboutToShutdown");
        const QVariant delay = property("shutdownDelay");
        if (!delay.isValid())
            return SynchronousShutdown;
        const int ms = delay.toInt();
        if (ms == 0)
            finish();
        else if (ms > 0)
            QTimer::singleShot(ms, this, [this] { finish(); });
        return AsynchronousShutdown;
    }

protected:
    void initialize() override { announce("initialize"); }
    void announce(const char *hook) const { qInfo("%s: %s", m_name, hook); }

private:
    void finish()
    {
        announce("asynchronousShutdownFinished");
        emit asynchronousShutdownFinished();
    }

    const char *m_name;
};
