#pragma once

#include <utils/filepath.h>

QT_BEGIN_NAMESPACE
class QMainWindow;
class QTabWidget;
QT_END_NAMESPACE

// What the host's own application, its tests and its tools set up around ICore. Plug-ins reach
// the same things through ICore only: the settings store's file, userResourcePath(),
// mainWindow().
namespace Core::Host {

// The folder everything the host keeps lives in. It is, in order of precedence, the folder
// given to setSettingsPath() (the host application's --settings-path option), the
// TESSELO_HOST_SETTINGS_PATH environment variable, or "tesselo-host" in the user's config
// folder. Setting it drops the open settings store; the next ICore::settings() opens the one
// in the new folder.
void setSettingsPath(const QString &path);
Utils::FilePath settingsPath();

// The window ICore::mainWindow() and ICore::dialogParent() name.
void setMainWindow(QMainWindow *window);

// EditorManager's editor area: one tab per open editor. Made on first use without a parent; the
// main window places it.
QTabWidget *editorArea();

} // namespace Core::Host
