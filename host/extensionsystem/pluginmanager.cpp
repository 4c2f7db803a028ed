/*
 * Turns the libraries on the plug-in path into running plug-ins and takes them down again.
 * loadPlugins() makes one spec per library and carries each through readMetaData(), resolve() and
 * load() before it starts on the next; a library that fails a step is reported and the loop moves
 * on. The spec's state records how far it got, and delayed initialisation, shutdown and unloading
 * pick their plug-ins by it. Plug-in objects are deleted before their libraries are unloaded,
 * because their code lives in those libraries.
 */
#include "pluginmanager.h"

#include "iplugin.h"

#include <utils/qtcassert.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QLibrary>
#include <QMetaMethod>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace ExtensionSystem {

namespace {

// Not owning. The static functions that need a manager test this for null and return early when
// there is none.
PluginManager *theInstance = nullptr;

QString describe(const PluginSpec *spec)
{
    if (!spec->name().isEmpty())
        return QString("%1 (%2)").arg(spec->name(), spec->filePath().toUserOutput());
    return spec->filePath().toUserOutput();
}

// Splits at dots and underscores, so "15.0.0_1" gives 15, 0, 0 and 1, and the number after the
// underscore is compared like any other part.
QStringList versionParts(const QString &version)
{
    return version.split(QRegularExpression("[._]"), Qt::SkipEmptyParts);
}

} // namespace

PluginManager::PluginManager()
{
    QTC_CHECK(!theInstance);
    theInstance = this;
    m_pluginPaths = {defaultPluginPath()};
}

PluginManager::~PluginManager()
{
    // Both calls reach the specs through theInstance, so it may be cleared only after them. The
    // first one does nothing if shutdown() has already run.
    doShutdown();
    unloadPlugins();
    if (theInstance == this)
        theInstance = nullptr;
}

PluginManager *PluginManager::instance()
{
    return theInstance;
}

QStringList PluginManager::hostComponents()
{
    return {"core", "languageclient", "texteditor", "projectexplorer"};
}

QString PluginManager::hostVersion()
{
    return "15.0.0";
}

QString PluginManager::defaultPluginPath()
{
    return QCoreApplication::applicationDirPath() + "/plugins";
}

void PluginManager::setPluginPaths(const QStringList &paths)
{
    QTC_ASSERT(theInstance, return );
    theInstance->m_pluginPaths = paths;
}

QStringList PluginManager::pluginPaths()
{
    QTC_ASSERT(theInstance, return {});
    return theInstance->m_pluginPaths;
}

bool PluginManager::isValidVersion(const QString &version)
{
    // One to four numbers joined by dots, then an optional underscore and number: "15" and
    // "15.0.0_1" pass, while "15.0-beta" and an empty string fail.
    static const QRegularExpression pattern("^\\d+(\\.\\d+){0,3}(_\\d+)?$");
    return pattern.match(version).hasMatch();
}

int PluginManager::compareVersions(const QString &a, const QString &b)
{
    const QStringList left = versionParts(a);
    const QStringList right = versionParts(b);
    const qsizetype count = std::max(left.size(), right.size());
    // Parts are compared as numbers from the left, and the first difference decides. "4.10" is
    // higher than "4.9" because 10 > 9, and "15.0" equals "15.0.0" because the absent third part
    // counts as 0.
    for (qsizetype i = 0; i < count; ++i) {
        const qulonglong l = i < left.size() ? left.at(i).toULongLong() : 0;
        const qulonglong r = i < right.size() ? right.at(i).toULongLong() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

void PluginManager::report(const QString &line, bool flash)
{
    if (flash && !isSignalConnected(QMetaMethod::fromSignal(&PluginManager::messageWritten)))
        qWarning().noquote() << line;
    emit messageWritten(line, flash);
}

// Records and reports the reason but leaves the state alone, so the caller must return false to
// stop the spec from going further.
void PluginManager::refuse(PluginSpec *spec, const QString &reason)
{
    spec->m_errorString = reason;
    report(QString("Plug-in %1 was not loaded: %2").arg(describe(spec), reason), true);
}

void PluginManager::readSpecs()
{
    QSet<QString> seenFiles;
    for (const QString &path : std::as_const(m_pluginPaths)) {
        const QDir dir(path);
        if (!dir.exists()) {
            report(QString("Plug-in folder %1 does not exist.").arg(QDir::toNativeSeparators(path)),
                   false);
            continue;
        }
        QStringList files;
        QDirIterator it(dir.absolutePath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Chosen by file name alone; whether it really is a Qt plug-in shows in
            // readMetaData(). The canonical path makes links to one library compare equal.
            if (QLibrary::isLibrary(file))
                files << QFileInfo(file).canonicalFilePath();
        }
        // A stable order, so that load order does not depend on the file system.
        files.sort();
        for (const QString &file : std::as_const(files)) {
            // A canonical path is empty when the file does not exist, as with a dangling link. A
            // library reached through two folders is kept once, at its first place.
            if (file.isEmpty() || seenFiles.contains(file))
                continue;
            seenFiles.insert(file);
            auto spec = std::unique_ptr<PluginSpec>(new PluginSpec);
            spec->m_filePath = Utils::FilePath::fromString(file);
            m_specs.push_back(std::move(spec));
        }
    }
}

bool PluginManager::readMetaData(PluginSpec *spec)
{
    // The loader stays with the spec, since load() and unloadPlugins() need the same one.
    spec->m_loader = std::make_unique<QPluginLoader>(spec->m_filePath.toString());
    // Reads the metadata section of the library without loading it.
    const QJsonObject data = spec->m_loader->metaData();
    if (data.isEmpty()) {
        refuse(spec,
               QString("it is not a Qt plug-in library (%1)").arg(spec->m_loader->errorString()));
        return false;
    }
    spec->m_iid = data.value("IID").toString();
    spec->m_className = data.value("className").toString();
    const QJsonObject meta = data.value("MetaData").toObject();
    spec->m_metaData = meta;
    spec->m_name = meta.value("Name").toString();
    spec->m_id = meta.value("Id").toString();
    // A plug-in named "My Tool" without an "Id" gets the id "my tool". resolve() compares these
    // ids to find duplicates.
    if (spec->m_id.isEmpty())
        spec->m_id = spec->m_name.toLower();
    spec->m_version = meta.value("Version").toString();
    spec->m_compatVersion = meta.value("CompatVersion").toString(spec->m_version);
    spec->m_vendor = meta.value("Vendor").toString();
    spec->m_vendorId = meta.value("VendorId").toString();
    spec->m_copyright = meta.value("Copyright").toString();
    spec->m_license = meta.value("License").toString();
    spec->m_description = meta.value("Description").toString();
    spec->m_longDescription = meta.value("LongDescription").toString();
    spec->m_category = meta.value("Category").toString();
    spec->m_url = meta.value("Url").toString();
    spec->m_documentationUrl = meta.value("DocumentationUrl").toString();

    // A Qt plug-in of another interface (a library a plug-in loads for itself, say) is not a
    // plug-in of the host's: passed over, as the platform does, with a line in the log only.
    if (spec->m_iid != QLatin1String(pluginIid)) {
        report(QString("Passed over %1: its interface id is \"%2\", not \"%3\"")
                   .arg(spec->filePath().toUserOutput(), spec->m_iid, QLatin1String(pluginIid)),
               false);
        // The spec can't be erased here, because loadPlugins() is still iterating over m_specs; it
        // removes the marked ones afterwards.
        spec->m_passedOver = true;
        return false;
    }
    if (spec->m_name.isEmpty()) {
        refuse(spec, "its metadata has no \"Name\"");
        return false;
    }
    if (!isValidVersion(spec->m_version)) {
        refuse(spec, QString("its version \"%1\" is not a valid version").arg(spec->m_version));
        return false;
    }
    const QJsonValue dependencies = meta.value("Dependencies");
    // Leaving the key out means no dependencies. Any other value that is not an array, null
    // included, refuses the plug-in.
    if (!dependencies.isUndefined() && !dependencies.isArray()) {
        refuse(spec, "its \"Dependencies\" is not a list");
        return false;
    }
    for (const QJsonValue &value : dependencies.toArray()) {
        const QJsonObject object = value.toObject();
        const PluginDependency dependency{object.value("Id").toString(),
                                          object.value("Version").toString()};
        if (dependency.id.isEmpty()) {
            refuse(spec, "a dependency has no \"Id\"");
            return false;
        }
        // Checked here so that compareVersions() in resolve() gets well-formed versions. A
        // dependency without a "Version" fails too.
        if (!isValidVersion(dependency.version)) {
            refuse(spec,
                   QString("the dependency \"%1\" has no valid version (\"%2\")")
                       .arg(dependency.id, dependency.version));
            return false;
        }
        spec->m_dependencies << dependency;
    }
    spec->m_state = PluginSpec::Read;
    return true;
}

// Checks the dependencies against the host's components only, never against other plug-ins, so
// load order plays no part in them.
bool PluginManager::resolve(PluginSpec *spec)
{
    for (const PluginDependency &dependency : std::as_const(spec->m_dependencies)) {
        if (!hostComponents().contains(dependency.id)) {
            refuse(spec,
                   QString("it depends on \"%1\", which this host does not provide (it provides "
                           "%2)")
                       .arg(dependency.id, hostComponents().join(", ")));
            return false;
        }
        // The version asked for is a minimum: against host 15.0.0, "14.0.2" is accepted and
        // "15.0.1" is refused.
        if (compareVersions(dependency.version, hostVersion()) > 0) {
            refuse(spec,
                   QString("it depends on \"%1\" %2, but this host provides %3")
                       .arg(dependency.id, dependency.version, hostVersion()));
            return false;
        }
    }
    for (const auto &other : m_specs) {
        // Only plug-ins loaded earlier in the loop can match, so the first library with an id
        // wins. One whose initialisation failed still holds its id, as its state stays at Loaded.
        if (other.get() != spec && other->m_state >= PluginSpec::Loaded
            && other->m_id == spec->m_id) {
            refuse(spec,
                   QString("a plug-in with the id \"%1\" is already loaded from %2")
                       .arg(spec->m_id, other->m_filePath.toUserOutput()));
            return false;
        }
    }
    spec->m_state = PluginSpec::Resolved;
    return true;
}

bool PluginManager::load(PluginSpec *spec)
{
    QPluginLoader *loader = spec->m_loader.get();
    if (!loader->load()) {
        refuse(spec, QString("the library could not be loaded: %1").arg(loader->errorString()));
        return false;
    }
    QObject *instance = loader->instance();
    auto plugin = qobject_cast<IPlugin *>(instance);
    if (!plugin) {
        refuse(spec,
               instance
                   ? QString("its class \"%1\" is not an ExtensionSystem::IPlugin")
                         .arg(spec->m_className)
                   : QString("no plug-in object could be created: %1").arg(loader->errorString()));
        // The object must go before unload() removes the code of its destructor. Deleting null is
        // harmless when no object was created.
        delete instance;
        loader->unload();
        return false;
    }
    // Set before the hook runs, so specForPlugin() already finds the plug-in from inside its own
    // initialize().
    spec->m_plugin = plugin;
    spec->m_state = PluginSpec::Loaded;

    QString errorString;
    if (!plugin->initialize(QCoreApplication::arguments(), &errorString)) {
        refuse(spec,
               QString("its initialisation failed: %1")
                   .arg(errorString.isEmpty() ? QString("no reason given") : errorString));
        // The object and library stay, with the state at Loaded. That keeps the later hooks from
        // being called, and doShutdown() still deletes the object.
        return false;
    }
    spec->m_state = PluginSpec::Initialized;
    report(QString("Loaded plug-in %1 %2 from %3")
               .arg(spec->m_name, spec->m_version, spec->m_filePath.toUserOutput()),
           false);
    return true;
}

void PluginManager::loadPlugins()
{
    QTC_ASSERT(theInstance, return );
    PluginManager *d = theInstance;
    QTC_ASSERT(!d->m_loaded, return );
    // Set before any work, so a second call stops at the assertion above, even one made from a
    // plug-in's hook.
    d->m_loaded = true;
    d->readSpecs();
    for (const auto &spec : d->m_specs) {
        // Each spec finishes all its steps before the next begins; the duplicate check in
        // resolve() relies on seeing the final state of the earlier ones.
        if (d->readMetaData(spec.get()) && d->resolve(spec.get()))
            d->load(spec.get());
    }
    std::erase_if(d->m_specs, [](const auto &spec) { return spec->m_passedOver; });
    // A separate pass, so that each initialize() has run before the first extensionsInitialized()
    // call.
    for (PluginSpec *spec : loadedPlugins()) {
        if (spec->m_state == PluginSpec::Initialized)
            spec->m_plugin->extensionsInitialized();
    }
    emit d->pluginsChanged();
}

void PluginManager::startDelayedInitialize()
{
    QTC_ASSERT(theInstance, return );
    PluginManager *d = theInstance;
    if (d->m_delayedStarted)
        return;
    d->m_delayedStarted = true;
    for (PluginSpec *spec : loadedPlugins()) {
        if (spec->m_state == PluginSpec::Initialized)
            d->m_delayedQueue << spec;
    }
    // A zero timer defers the first hook to the event loop. With the manager as context, the call
    // is dropped if the manager is destroyed first.
    QTimer::singleShot(0, d, [d] { d->runNextDelayedInitialize(); });
}

void PluginManager::runNextDelayedInitialize()
{
    // A turn queued before shutdown can still arrive afterwards, for instance inside the wait loop
    // of doShutdown(). It must neither run a hook nor announce that initialisation is done.
    if (m_shutDown)
        return;
    // Reached one turn after the last hook, or on the first turn when nothing was queued, so the
    // signal is emitted in both cases.
    if (m_delayedQueue.isEmpty()) {
        m_initializationDone = true;
        emit initializationDone();
        return;
    }
    PluginSpec *spec = m_delayedQueue.takeFirst();
    if (spec->m_plugin && spec->m_state == PluginSpec::Initialized) {
        spec->m_plugin->delayedInitialize();
        spec->m_state = PluginSpec::Running;
    }
    // One plug-in per turn of the event loop keeps the window responsive.
    QTimer::singleShot(0, this, [this] { runNextDelayedInitialize(); });
}

bool PluginManager::isInitializationDone()
{
    return theInstance && theInstance->m_initializationDone;
}

void PluginManager::setShutdownTimeout(int milliseconds)
{
    QTC_ASSERT(theInstance, return );
    theInstance->m_shutdownTimeout = milliseconds;
}

int PluginManager::shutdownTimeout()
{
    QTC_ASSERT(theInstance, return 0);
    return theInstance->m_shutdownTimeout;
}

void PluginManager::shutdown()
{
    QTC_ASSERT(theInstance, return );
    theInstance->doShutdown();
}

void PluginManager::doShutdown()
{
    if (m_shutDown)
        return;
    // Set first, so that a plug-in calling shutdown() from its own hook returns at once instead of
    // starting a second round.
    m_shutDown = true;
    m_delayedQueue.clear();

    QList<PluginSpec *> plugins = loadedPlugins();
    // The plug-in loaded last is shut down and deleted first.
    std::reverse(plugins.begin(), plugins.end());

    QEventLoop loop;
    QHash<PluginSpec *, bool> finished;
    QSet<PluginSpec *> pending;
    QList<QMetaObject::Connection> connections;
    // Connected before any hook runs: a plug-in may finish while still inside its hook, or
    // inside another plug-in's.
    for (PluginSpec *spec : std::as_const(plugins)) {
        if (!spec->m_plugin || spec->m_state < PluginSpec::Initialized)
            continue;
        connections << connect(
            spec->m_plugin, &IPlugin::asynchronousShutdownFinished, &loop, [&, spec] {
                // The entry in finished covers a plug-in that reports before it is added to
                // pending. If pending empties while hooks are still running, quit() has no effect,
                // because exec() has not started yet.
                finished[spec] = true;
                if (pending.remove(spec) && pending.isEmpty())
                    loop.quit();
            });
    }
    for (PluginSpec *spec : std::as_const(plugins)) {
        // A plug-in whose initialisation failed gets no hook but is still deleted below.
        if (!spec->m_plugin || spec->m_state < PluginSpec::Initialized)
            continue;
        const IPlugin::ShutdownFlag flag = spec->m_plugin->aboutToShutdown();
        // A plug-in that emitted the signal inside its hook is already in finished; waiting for it
        // would only end with the timeout.
        if (flag == IPlugin::AsynchronousShutdown && !finished.value(spec))
            pending.insert(spec);
        spec->m_state = PluginSpec::Stopped;
    }
    if (!pending.isEmpty()) {
        // One limit for all pending plug-ins together, not one each. With 5000 ms, three slow
        // plug-ins delay the exit by about 5 seconds, not 15.
        QTimer::singleShot(m_shutdownTimeout, &loop, &QEventLoop::quit);
        loop.exec();
        // Whatever is left in pending here ran into the timeout, since the lambda removes those
        // that finish.
        for (PluginSpec *spec : std::as_const(pending)) {
            report(QString("Plug-in %1 did not finish shutting down within %2 ms; the host exits "
                           "anyway.")
                       .arg(spec->m_name)
                       .arg(m_shutdownTimeout),
                   true);
        }
    }
    // The lambdas refer to local variables of this function, so no signal sent during the
    // deletions below may reach them.
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        disconnect(connection);

    for (PluginSpec *spec : std::as_const(plugins)) {
        delete spec->m_plugin;
        // Cleared so that plugin() gives no dangling pointer; the Deleted state is what lets
        // unloadPlugins() unload the library.
        spec->m_plugin = nullptr;
        spec->m_state = PluginSpec::Deleted;
    }
    emit pluginsChanged();
}

void PluginManager::unloadPlugins()
{
    QTC_ASSERT(theInstance, return );
    for (const auto &spec : theInstance->m_specs) {
        // Before shutdown no spec is in the Deleted state, so an early call unloads nothing. The
        // isLoaded() test makes repeated calls harmless.
        if (spec->m_state == PluginSpec::Deleted && spec->m_loader && spec->m_loader->isLoaded())
            spec->m_loader->unload();
    }
}

// The pointers belong to the manager and last no longer than it does. Without a manager the list
// is empty.
PluginSpecs PluginManager::plugins()
{
    QList<PluginSpec *> result;
    if (!theInstance)
        return result;
    for (const auto &spec : theInstance->m_specs)
        result << spec.get();
    return result;
}

PluginSpecs PluginManager::loadedPlugins()
{
    QList<PluginSpec *> result;
    for (PluginSpec *spec : plugins()) {
        // Having an object is enough, so plug-ins whose initialisation failed are included and
        // callers that run hooks check the state as well. Deleted ones stay listed after shutdown,
        // when their object pointer is null.
        if (spec->m_plugin || spec->m_state == PluginSpec::Deleted)
            result << spec;
    }
    return result;
}

// Finds a plug-in only while its object exists, because doShutdown() clears the pointer compared
// here.
PluginSpec *PluginManager::specForPlugin(const IPlugin *plugin)
{
    for (PluginSpec *spec : plugins()) {
        if (spec->m_plugin == plugin)
            return spec;
    }
    return nullptr;
}

} // namespace ExtensionSystem
