#pragma once

#include <QObject>
#include <QStringList>

namespace ExtensionSystem {

// Base of every plug-in class. The plug-in manager calls the hooks once each, in this order:
// initialize() when the plug-in is loaded (the main window exists, plug-ins register their
// actions and panes), delayedInitialize() from the event loop once the main window is shown,
// and aboutToShutdown() when the host is about to exit.
class IPlugin : public QObject
{
    Q_OBJECT

public:
    enum ShutdownFlag { SynchronousShutdown = 0, AsynchronousShutdown = 1 };

    IPlugin();
    ~IPlugin() override;

    // The form the plug-in manager calls; by default it calls the one without arguments.
    // Returning false refuses the plug-in, with errorString saying why.
    virtual bool initialize(const QStringList &arguments, QString *errorString);

    // Called after every plug-in is initialised, before delayed initialisation.
    virtual void extensionsInitialized() {}

    virtual bool delayedInitialize() { return false; }

    // A plug-in that needs the event loop to finish shutting down returns
    // AsynchronousShutdown and emits asynchronousShutdownFinished() when it is done.
    virtual ShutdownFlag aboutToShutdown() { return SynchronousShutdown; }

signals:
    void asynchronousShutdownFinished();

protected:
    // The hook plug-ins override; only initialize(arguments, errorString) calls it.
    virtual void initialize() {}
};

} // namespace ExtensionSystem
