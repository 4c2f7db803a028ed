#include "project.h"

#include <coreplugin/icore.h>
#include <utils/qtcsettings.h>

#include <QCryptographicHash>

namespace ProjectExplorer {

namespace {

const char pathKey[] = "Path";
const char settingsKey[] = "NamedSettings";

} // namespace

Project::Project(const Utils::FilePath &projectDirectory, QObject *parent)
    : QObject(parent)
    , m_directory(projectDirectory.absoluteFilePath())
{
    // Runs after m_directory is set, because the settings group is computed from it.
    load();
}

Project::~Project() = default;

QString Project::displayName() const
{
    // A path without a last component, such as a file system root, has no file name and is shown
    // in full instead.
    const QString name = m_directory.fileName();
    return name.isEmpty() ? m_directory.toUserOutput() : name;
}

QVariant Project::namedSettings(const Utils::Key &name) const
{
    return m_namedSettings.value(name);
}

void Project::setNamedSettings(const Utils::Key &name, const QVariant &value)
{
    if (value.isValid())
        m_namedSettings.insert(name, value);
    else if (!m_namedSettings.remove(name))
        return;
    save();
}

Utils::Key Project::settingsGroup(const Utils::FilePath &projectDirectory)
{
    // Paths hold characters that settings keys cannot; a hash of the path names the entry and
    // the path itself is stored beside it.
    const QByteArray hash
        = QCryptographicHash::hash(projectDirectory.absoluteFilePath().toString().toUtf8(),
                                   QCryptographicHash::Sha1)
              .toHex();
    return "ProjectExplorer/Projects/" + hash;
}

void Project::load()
{
    Utils::QtcSettings *settings = Core::ICore::settings();
    const Utils::Key group = settingsGroup(m_directory);
    const QVariant stored = settings->value(group + '/' + settingsKey);
    if (!stored.isValid())
        return;
    // A value of another type leaves the store empty, and the next save() replaces or removes that
    // value.
    if (stored.typeId() != QMetaType::QVariantMap) {
        qWarning("The stored settings of project \"%s\" are unreadable and were ignored.",
                 qPrintable(m_directory.toUserOutput()));
        return;
    }
    m_namedSettings = Utils::storeFromMap(stored.toMap());
}

void Project::save() const
{
    Utils::QtcSettings *settings = Core::ICore::settings();
    const Utils::Key group = settingsGroup(m_directory);
    settings->setValue(group + '/' + pathKey, m_directory.toString());
    // An empty store removes its entry, so load() later finds no value and returns early; the path
    // entry remains.
    if (m_namedSettings.isEmpty())
        settings->remove(group + '/' + settingsKey);
    else
        settings->setValue(group + '/' + settingsKey, Utils::mapFromStore(m_namedSettings));
    // Writes pending changes out now, so that the status checked next covers this save.
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        qWarning("Could not store the settings of project \"%s\".",
                 qPrintable(m_directory.toUserOutput()));
    }
}

} // namespace ProjectExplorer
