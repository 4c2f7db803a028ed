/*
 * Hands widgets to the main window's status bar, passing the position as a plain int, and deletes
 * them on request.
 */
#include <coreplugin/statusbarmanager.h>

#include <coreplugin/icore.h>
#include <coreplugin/host/mainwindow.h>

#include <utils/qtcassert.h>

#include <QMainWindow>

namespace Core {

void StatusBarManager::addStatusBarWidget(QWidget *widget,
                                          StatusBarPosition position,
                                          const Context &context)
{
    Q_UNUSED(context)
    QTC_ASSERT(widget, return );
    auto window = qobject_cast<Internal::MainWindow *>(ICore::mainWindow());
    // The caller has given the widget away by now, so without a main window it is deleted here.
    QTC_ASSERT(window, delete widget; return );
    window->addStatusBarWidget(widget, int(position));
}

void StatusBarManager::destroyStatusBarWidget(QWidget *widget)
{
    QTC_ASSERT(widget, return );
    delete widget;
}

} // namespace Core
