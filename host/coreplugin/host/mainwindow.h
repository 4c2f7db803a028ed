#pragma once

#include <utils/id.h>

#include <QMainWindow>

QT_BEGIN_NAMESPACE
class QSplitter;
class QStackedWidget;
QT_END_NAMESPACE

namespace Core {

class ActionManager;

namespace Internal {

class MessageOutputWindow;
class NavigationWidget;
class OutputPaneArea;

// The host's window: menu bar (File, Edit, Tools, Window, Help), the editor area, the output pane
// area with General Messages below it, and the status bar. Creating it makes it the
// ICore::mainWindow() and brings up the ActionManager; plug-ins are loaded after it exists.
// The editor area shows the EditorManager's tabs, or a placeholder while no document is open.
// Closing the window first closes every document, asking about unsaved changes; the window
// stays open if the user keeps one.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Page 0 is the placeholder shown while no editor is open, page 1 the EditorManager's tabs.
    QStackedWidget *editorArea() const { return m_editorArea; }
    OutputPaneArea *outputPaneArea() const { return m_outputPaneArea; }
    MessageOutputWindow *generalMessages() const { return m_generalMessages; }
    // The side bar on the left, with the views of the navigation factories.
    NavigationWidget *navigationWidget() const { return m_navigationWidget; }

    // position: 0 to 2 are the left-aligned slots in order, 3 is the right corner.
    void addStatusBarWidget(QWidget *widget, int position);

    static QString aboutText();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createMenus();
    void createFileActions();
    void openFiles();
    void updateEditorArea();
    void createStatusBar();
    void showAbout();
    void restoreWindowState();
    void saveWindowState();

    ActionManager *m_actionManager = nullptr;
    QSplitter *m_splitter = nullptr;
    QStackedWidget *m_editorArea = nullptr;
    OutputPaneArea *m_outputPaneArea = nullptr;
    MessageOutputWindow *m_generalMessages = nullptr;
    NavigationWidget *m_navigationWidget = nullptr;
    QSplitter *m_sideSplitter = nullptr;
    QWidget *m_statusSlots[3] = {};
};

} // namespace Internal
} // namespace Core
