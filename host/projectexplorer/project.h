#pragma once

#include <utils/filepath.h>
#include <utils/store.h>

#include <QObject>
#include <QVariant>

namespace ProjectExplorer {

// A folder opened as a project. Its named settings are kept in the host settings store,
// keyed by the folder's path, so that opening the same folder again restores them.
class Project : public QObject
{
    Q_OBJECT

public:
    explicit Project(const Utils::FilePath &projectDirectory, QObject *parent = nullptr);
    ~Project() override;

    QString displayName() const;
    Utils::FilePath projectDirectory() const { return m_directory; }
    Utils::FilePath projectFilePath() const { return m_directory; }

    QVariant namedSettings(const Utils::Key &name) const;
    // Stored at once; an invalid value removes the entry.
    void setNamedSettings(const Utils::Key &name, const QVariant &value);

    // Where the named settings of a project folder live in the host settings store.
    static Utils::Key settingsGroup(const Utils::FilePath &projectDirectory);

signals:
    void displayNameChanged();

private:
    void load();
    void save() const;

    Utils::FilePath m_directory;
    Utils::Store m_namedSettings;
};

} // namespace ProjectExplorer
