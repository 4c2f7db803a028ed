/*
 * Keeps the settings folder, the settings store and the main window in one shared state behind the
 * static functions of Host and ICore. The folder is settled first and the store is opened inside
 * it on first request, so a different folder is best set before anything asks for settings.
 */
#include <coreplugin/icore.h>

#include <coreplugin/host/coresetup.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace Core {

namespace {

struct CoreState
{
    QString settingsPath;
    std::unique_ptr<Utils::QtcSettings> settings;
    // Not owned; turns null by itself once the window is destroyed.
    QPointer<QMainWindow> mainWindow;
};

CoreState &state()
{
    static CoreState theState;
    return theState;
}

} // namespace

ICore *ICore::instance()
{
    static ICore theCore;
    return &theCore;
}

void Host::setSettingsPath(const QString &path)
{
    CoreState &s = state();
    // The open store belongs to the old folder. Dropping it makes the next settings() call open
    // one in the new folder, and pointers handed out earlier dangle from here on.
    s.settings.reset();
    s.settingsPath = QDir::cleanPath(QDir(path).absolutePath());
}

Utils::FilePath Host::settingsPath()
{
    CoreState &s = state();
    // A path set explicitly wins, then the environment variable, then the per-user default. The
    // result is kept, so later changes to the variable have no effect.
    if (s.settingsPath.isEmpty()) {
        const QString fromEnv = qEnvironmentVariable("TESSELO_HOST_SETTINGS_PATH");
        if (!fromEnv.isEmpty()) {
            s.settingsPath = QDir::cleanPath(QDir(fromEnv).absolutePath());
        } else {
            s.settingsPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             + "/tesselo-host";
        }
    }
    return Utils::FilePath::fromString(s.settingsPath);
}

Utils::QtcSettings *ICore::settings(QSettings::Scope scope)
{
    Q_UNUSED(scope)
    CoreState &s = state();
    if (!s.settings) {
        const Utils::FilePath folder = Host::settingsPath();
        folder.ensureWritableDir();
        s.settings = std::make_unique<Utils::QtcSettings>(
            folder.pathAppended("tesselo-host.ini").toString(), QSettings::IniFormat);
    }
    return s.settings.get();
}

Utils::FilePath ICore::userResourcePath(const QString &relativePath)
{
    return Host::settingsPath().pathAppended("userdata").pathAppended(relativePath);
}

void Host::setMainWindow(QMainWindow *window)
{
    state().mainWindow = window;
}

QMainWindow *ICore::mainWindow()
{
    return state().mainWindow;
}

QWidget *ICore::dialogParent()
{
    // A dialog opened from inside a modal one (a message box of an options page) belongs over
    // it, not over the main window behind it.
    QWidget *active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    // Pop-ups and splash screens vanish under a dialog, so they make poor parents.
    if (!active || active->windowType() == Qt::Popup || active->windowType() == Qt::SplashScreen
        || active->windowType() == Qt::ToolTip) {
        // The result is still null when no main window is set or it has been destroyed.
        active = state().mainWindow;
    }
    return active;
}

} // namespace Core
