#pragma once

#include <utils/filepath.h>
#include <utils/id.h>
#include <utils/qtcsettings.h>

#include <QObject>
#include <QSettings>

QT_BEGIN_NAMESPACE
class QMainWindow;
class QWidget;
QT_END_NAMESPACE

namespace Core {

// The host's central services: where settings and user files live, which widget dialogs take
// as parent, and the options dialog.
//
// Everything the host keeps lives under one settings folder (the host-private
// <coreplugin/host/coresetup.h> says which; the settings store's file is in it).
class ICore : public QObject
{
    Q_OBJECT

public:
    static ICore *instance();

    // The host settings store: an INI file in the settings folder. The host keeps one store,
    // which both scopes name.
    static Utils::QtcSettings *settings(QSettings::Scope scope = QSettings::UserScope);

    // A writable per-user folder for the files plug-ins keep, inside the settings folder.
    static Utils::FilePath userResourcePath(const QString &relativePath = {});

    static QMainWindow *mainWindow();

    // Opens the modal options dialog at page (or at the first page) and returns whether it was
    // closed with OK. While a dialog is open another call raises it at that page and returns
    // false.
    static bool showOptionsDialog(const Utils::Id page, QWidget *parent = nullptr);

    // The widget dialogs should be parented to: the active modal window, else the active
    // window (unless it is a pop-up), else the main window.
    static QWidget *dialogParent();

signals:
    void coreAboutToClose();

private:
    ICore() = default;
};

} // namespace Core
