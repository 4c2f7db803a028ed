#pragma once

#include <utils/filepath.h>
#include <utils/qtcsettings.h>

#include <QObject>

QT_BEGIN_NAMESPACE
class QMainWindow;
class QWidget;
QT_END_NAMESPACE

namespace Core {

// The host's central services: where settings and user files live, and which widget dialogs
// take as parent.
//
// Everything the host keeps lives under one settings folder. It is, in order of precedence,
// the folder given to setSettingsPath() (the host application's --settings-path option), the
// TESSELO_HOST_SETTINGS_PATH environment variable, or "tesselo-host" in the user's config
// folder.
class ICore : public QObject
{
    Q_OBJECT

public:
    static ICore *instance();

    static void setSettingsPath(const QString &path);
    static Utils::FilePath settingsPath();

    // The host settings store: an INI file in the settings folder.
    static Utils::QtcSettings *settings();

    // A writable per-user folder for the files plug-ins keep, inside the settings folder.
    static Utils::FilePath userResourcePath(const QString &relativePath = {});

    static void setMainWindow(QMainWindow *window);
    static QMainWindow *mainWindow();

    // The widget dialogs should be parented to: the active modal window, else the active
    // window (unless it is a pop-up), else the main window.
    static QWidget *dialogParent();

signals:
    void coreAboutToClose();

private:
    ICore() = default;
};

} // namespace Core
