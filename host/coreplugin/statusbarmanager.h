#pragma once

#include <coreplugin/icontext.h>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Core {

// Places widgets in the main window's status bar: three left-aligned slots in order, and the
// right corner. The status bar takes ownership of the widget.
class StatusBarManager
{
public:
    enum StatusBarPosition {
        First = 0,
        Second = 1,
        Third = 2,
        LastLeftAligned = Third,
        RightCorner
    };

    static void
    addStatusBarWidget(QWidget *widget, StatusBarPosition position, const Context &context = {});
    static void destroyStatusBarWidget(QWidget *widget);
};

} // namespace Core
