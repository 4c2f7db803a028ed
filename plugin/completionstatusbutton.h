#pragma once

#include <QIcon>
#include <QToolButton>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QTimer;
QT_END_NAMESPACE

namespace Tesselo {
class CompletionStatus;
}

namespace Tesselo::Internal {

// The Tesselo button of the status bar. At a glance it tells what code completion is doing:
// idle, waiting for the model (with the wait in seconds once it passes one), or failed (in the
// warning colour, the error in its tool tip, until a request succeeds); the tool tip also gives
// the last completion's latency. It never takes the keyboard focus and never raises a window,
// so the user keeps typing while it changes.
//
// A click opens a small menu: request a suggestion now, check the setup, open the settings,
// and switch completion off or on for the project of the current editor.
class CompletionStatusButton : public QToolButton
{
    Q_OBJECT

public:
    CompletionStatusButton(CompletionStatus &status,
                           QAction *requestAction,
                           QWidget *parent = nullptr);

    QMenu *actionsMenu() const { return m_menu; }
    QAction *checkSetupAction() const { return m_checkSetup; }
    QAction *settingsAction() const { return m_openSettings; }
    QAction *projectAction() const { return m_projectCompletion; }
    // Ticks while a request runs, so the wait shown keeps up; idle otherwise.
    QTimer *elapsedTimer() const { return m_elapsedTimer; }

    // Shows the status as it is now.
    void refresh();
    // The project entry as it suits the current editor now; done each time the menu opens.
    void updateProjectAction();

private:
    void showActionsMenu();
    void toggleProjectCompletion(bool enabled);

    CompletionStatus &m_status;
    QMenu *m_menu = nullptr;
    QAction *m_checkSetup = nullptr;
    QAction *m_openSettings = nullptr;
    QAction *m_projectCompletion = nullptr;
    QTimer *m_elapsedTimer = nullptr;
    QIcon m_idleIcon;
    QIcon m_runningIcon;
    QIcon m_failedIcon;
};

} // namespace Tesselo::Internal
