#pragma once

#include "pluginspec.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace ExtensionSystem {

class IPlugin;

// Finds plug-in libraries on the plug-in path, checks their metadata against what this host
// offers, loads the acceptable ones and drives their hooks. One manager exists at a time; the
// static functions address it. A plug-in that is refused or fails is reported, with its
// reason, in General Messages and on stderr, and the host runs on without it.
class PluginManager : public QObject
{
    Q_OBJECT

public:
    PluginManager();
    // Shuts down and unloads what is still loaded.
    ~PluginManager() override;

    static PluginManager *instance();

    static constexpr char pluginIid[] = "org.qt-project.Qt.QtCreatorPlugin";
    // The components of the host plug-ins may depend on, all at hostVersion().
    static QStringList hostComponents();
    static QString hostVersion();

    // The folder "plugins" beside the executable.
    static QString defaultPluginPath();
    static void setPluginPaths(const QStringList &paths);
    static QStringList pluginPaths();

    // Reads every library on the plug-in path, loads the accepted ones and runs their
    // initialisation hooks. Call once, after the main window exists.
    static void loadPlugins();
    // Queues the delayed-initialisation hooks; they run from the event loop, one plug-in per
    // turn, and initializationDone() follows.
    static void startDelayedInitialize();
    static bool isInitializationDone();

    // Runs the about-to-shut-down hooks, waits for asynchronous shut-downs (no longer than
    // shutdownTimeout()), then deletes the plug-in objects. Runs once; later calls do nothing.
    static void shutdown();
    // Unloads the libraries of deleted plug-ins. Call after every object the plug-ins made
    // (widgets handed to the host included) is gone.
    static void unloadPlugins();

    static void setShutdownTimeout(int milliseconds);
    static int shutdownTimeout();

    // Every library found, in load order, refused ones included.
    static PluginSpecs plugins();
    static PluginSpecs loadedPlugins();
    static PluginSpec *specForPlugin(const IPlugin *plugin);

    // -1 when a is lower, 0 when equal, 1 when higher. Missing parts count as 0.
    static int compareVersions(const QString &a, const QString &b);
    static bool isValidVersion(const QString &version);

signals:
    // Host lines about plug-ins for General Messages: flash is set for refusals and failures.
    // With no receiver connected, flashing lines go to stderr.
    void messageWritten(const QString &line, bool flash);
    void pluginsChanged();
    void initializationDone();

private:
    void readSpecs();
    bool readMetaData(PluginSpec *spec);
    bool resolve(PluginSpec *spec);
    bool load(PluginSpec *spec);
    void refuse(PluginSpec *spec, const QString &reason);
    void report(const QString &line, bool flash);
    void runNextDelayedInitialize();
    void doShutdown();

    QStringList m_pluginPaths;
    std::vector<std::unique_ptr<PluginSpec>> m_specs;
    QList<PluginSpec *> m_delayedQueue;
    int m_shutdownTimeout = 5000;
    bool m_loaded = false;
    bool m_delayedStarted = false;
    bool m_initializationDone = false;
    bool m_shutDown = false;
};

} // namespace ExtensionSystem
