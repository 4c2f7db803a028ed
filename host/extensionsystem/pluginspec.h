#pragma once

#include <utils/filepath.h>

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QPluginLoader;
QT_END_NAMESPACE

namespace ExtensionSystem {

class IPlugin;
class PluginManager;

struct PluginDependency
{
    QString id;
    QString version;
};

// What the host knows of one plug-in library: its metadata, read without running any of its
// code, and how far it got through the life cycle.
class PluginSpec
{
public:
    enum State {
        Invalid,     // the file is no plug-in library, or its metadata is unusable
        Read,        // metadata read
        Resolved,    // interface id and dependencies accepted
        Loaded,      // library loaded, plug-in object created
        Initialized, // initialisation hook ran
        Running,     // delayed initialisation ran
        Stopped,     // about-to-shut-down hook ran (and an asynchronous shut-down ended)
        Deleted      // plug-in object deleted
    };

    ~PluginSpec();

    // The library file, and the folder it lies in.
    Utils::FilePath filePath() const { return m_filePath; }
    Utils::FilePath location() const { return m_filePath.parentDir(); }
    QString iid() const { return m_iid; }
    QString className() const { return m_className; }
    QString id() const { return m_id; }
    QString name() const { return m_name; }
    QString version() const { return m_version; }
    // The oldest version this one can stand in for; the version itself when not given.
    QString compatVersion() const { return m_compatVersion; }
    QString vendor() const { return m_vendor; }
    QString vendorId() const { return m_vendorId; }
    QString copyright() const { return m_copyright; }
    QString license() const { return m_license; }
    QString description() const { return m_description; }
    QString longDescription() const { return m_longDescription; }
    QString category() const { return m_category; }
    QString url() const { return m_url; }
    QString documentationUrl() const { return m_documentationUrl; }
    QList<PluginDependency> dependencies() const { return m_dependencies; }
    QJsonObject metaData() const { return m_metaData; }

    State state() const { return m_state; }
    bool hasError() const { return !m_errorString.isEmpty(); }
    // Why the plug-in was refused or failed; empty while all is well.
    QString errorString() const { return m_errorString; }

    IPlugin *plugin() const { return m_plugin; }

private:
    friend class PluginManager;
    PluginSpec();

    Utils::FilePath m_filePath;
    QString m_iid;
    QString m_className;
    QString m_id;
    QString m_name;
    QString m_version;
    QString m_compatVersion;
    QString m_vendor;
    QString m_vendorId;
    QString m_copyright;
    QString m_license;
    QString m_description;
    QString m_longDescription;
    QString m_category;
    QString m_url;
    QString m_documentationUrl;
    QList<PluginDependency> m_dependencies;
    QJsonObject m_metaData;

    State m_state = Invalid;
    QString m_errorString;
    IPlugin *m_plugin = nullptr;
    // A Qt plug-in of another interface: not listed among the plug-ins.
    bool m_passedOver = false;
    std::unique_ptr<QPluginLoader> m_loader;
};

using PluginSpecs = QList<PluginSpec *>;

} // namespace ExtensionSystem
