/*
 * Builds the host's window: a side bar next to the editor area, which sits above the output panes,
 * with menus and a status bar around them. The constructor's order matters, since menus, status
 * bar and saved layout each use parts made before them. Signals from EditorManager switch between
 * placeholder and tabs and enable Save and Close. On closing, the documents are asked about first,
 * then coreAboutToClose is emitted and the layout is stored; the destructor closes whatever is
 * still open without asking.
 */
#include <coreplugin/host/mainwindow.h>

#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/editormanager/ieditor.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/host/messageoutputwindow.h>
#include <coreplugin/host/navigationwidget.h>
#include <coreplugin/host/optionsdialog.h>
#include <coreplugin/host/outputpanearea.h>
#include <coreplugin/icore.h>
#include <coreplugin/idocument.h>

#include <extensionsystem/iplugin.h>
#include <extensionsystem/pluginmanager.h>
#include <utils/qtcassert.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

namespace Core::Internal {

namespace {
// saveWindowState() and restoreWindowState() share these names; renaming one loses the layout that
// users have stored under it.
const char geometryKey[] = "MainWindow/Geometry";
const char splitterKey[] = "MainWindow/SplitterState";
const char outputVisibleKey[] = "MainWindow/OutputPaneVisible";
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName("MainWindow");
    setWindowTitle(tr("Tesselo Host"));
    // Set first, so that code run by the rest of the constructor already gets this window from
    // ICore::mainWindow().
    Host::setMainWindow(this);
    // The menu bar must be this window's before containers refer to it. The action manager is
    // this window's child: its commands and menus go with the window.
    m_actionManager = new ActionManager(this, menuBar());

    m_editorArea = new QStackedWidget;
    m_editorArea->setObjectName("EditorArea");
    auto placeholder = new QLabel(tr("No document is open."));
    placeholder->setObjectName("EditorPlaceholder");
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setEnabled(false);
    // The placeholder must be page 0 and the tabs page 1, because updateEditorArea() selects them
    // by number.
    m_editorArea->addWidget(placeholder);
    // From here the tab widget belongs to this window and is destroyed with it; EditorManager
    // holds it by QPointer and so notices.
    m_editorArea->addWidget(Host::editorArea());
    connect(EditorManager::instance(),
            &EditorManager::currentEditorChanged,
            this,
            &MainWindow::updateEditorArea);
    // Emitted once the tab is in place but before the editor becomes current, so the tabs are on
    // show before the slots of currentEditorChanged run.
    connect(EditorManager::instance(),
            &EditorManager::editorOpened,
            this,
            &MainWindow::updateEditorArea);

    // Must exist before createMenus(), which connects the output pane action to it, and before
    // createStatusBar(), which takes its button bar.
    m_outputPaneArea = new OutputPaneArea;
    createMenus();
    m_generalMessages = (new MessageOutputPane(this))->window();
    m_outputPaneArea->showPane(Constants::GENERAL_MESSAGES_PANE, IOutputPane::NoModeSwitch);

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName("MainSplitter");
    m_splitter->addWidget(m_editorArea);
    m_splitter->addWidget(m_outputPaneArea);
    // Governs how a change of height is shared, about three parts to the editors and one to the
    // panes. The starting sizes come from restoreWindowState().
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    m_navigationWidget = new NavigationWidget;
    m_sideSplitter = new QSplitter(Qt::Horizontal);
    m_sideSplitter->setObjectName("SideBarSplitter");
    m_sideSplitter->addWidget(m_navigationWidget);
    m_sideSplitter->addWidget(m_splitter);
    // Only the right side has a stretch factor, so the side bar keeps its width when the window is
    // resized.
    m_sideSplitter->setStretchFactor(1, 1);
    // The two widths add up to the default window width of 1000 set below.
    m_sideSplitter->setSizes({300, 700});
    setCentralWidget(m_sideSplitter);

    createStatusBar();
    resize(1000, 700);
    // Follows resize(), so that a stored geometry replaces the default size and not the other way
    // round.
    restoreWindowState();
    // Editors may have been opened before this window was connected to the signals, so the page is
    // chosen once by hand.
    updateEditorArea();
}

MainWindow::~MainWindow()
{
    // The editors' widgets live in this window: the documents go first, without asking (a close
    // that asks has happened in closeEvent, or the window goes without one).
    EditorManager::closeAllDocuments(false);
    // Another window may have been set as the main one meanwhile; that setting is left alone.
    if (ICore::mainWindow() == this)
        Host::setMainWindow(nullptr);
}

// Makes the menus and the File menu's groups first and the actions that name them afterwards.
void MainWindow::createMenus()
{
    ActionContainer *bar = ActionManager::actionContainer(Constants::MENU_BAR);
    // The order here is the order on the menu bar.
    const struct
    {
        const char *id;
        QString title;
    } menus[] = {{Constants::M_FILE, tr("&File")},
                 {Constants::M_EDIT, tr("&Edit")},
                 {Constants::M_TOOLS, tr("&Tools")},
                 {Constants::M_WINDOW, tr("&Window")},
                 {Constants::M_HELP, tr("&Help")}};
    for (const auto &menu : menus) {
        ActionContainer *container = ActionManager::createMenu(menu.id);
        container->menu()->setTitle(menu.title);
        bar->addMenu(container);
    }

    ActionContainer *file = ActionManager::actionContainer(Constants::M_FILE);
    // The groups divide the menu into sections in this order, which lets Exit, in the last one,
    // stay below what is added to the others.
    for (const char *group : {Constants::G_FILE_NEW,
                              Constants::G_FILE_OPEN,
                              Constants::G_FILE_PROJECT,
                              Constants::G_FILE_SAVE,
                              Constants::G_FILE_CLOSE,
                              Constants::G_FILE_OTHER}) {
        file->appendGroup(group);
    }
    createFileActions();
    // Exit comes last, whatever is added to the File menu later.
    file->addSeparator(Constants::G_FILE_OTHER);
    // Exit merely closes the window, so it passes through closeEvent() and its questions about
    // unsaved changes.
    ActionBuilder(this, Constants::EXIT)
        .setText(tr("E&xit"))
        .setDefaultKeySequence(QKeySequence::Quit)
        .setMenuRole(QAction::QuitRole)
        .addToContainer(Constants::M_FILE, Constants::G_FILE_OTHER)
        .addOnTriggered(this, &QWidget::close);

    // Where the platform has it; on macOS Qt moves it into the application menu.
    ActionBuilder(this, Constants::OPTIONS)
        .setText(tr("Pr&eferences..."))
        .setMenuRole(QAction::PreferencesRole)
        .setDefaultKeySequence(QKeySequence::Preferences)
        .addToContainer(Constants::M_EDIT)
        .addOnTriggered(this, [this] { ICore::showOptionsDialog({}, this); });

    // Alt+0 belongs to the side bar and Alt+number to the panes, as on the platform; the pane
    // area as a whole has no key of its own.
    ActionBuilder(this, Constants::TOGGLE_OUTPUT_PANE)
        .setText(tr("Show &Output Pane"))
        .setCheckable(true)
        .setChecked(true)
        .addToContainer(Constants::M_WINDOW)
        .addOnTriggered(this, [this] {
            if (m_outputPaneArea->isHidden()) {
                const Utils::Id current = m_outputPaneArea->currentPane();
                // Brings back the pane that was current, or General Messages when there is none.
                m_outputPaneArea->showPane(
                    current.isValid() ? current : Utils::Id(Constants::GENERAL_MESSAGES_PANE));
            } else {
                m_outputPaneArea->hidePanes();
            }
        });
    if (Command *toggle = ActionManager::command(Constants::TOGGLE_OUTPUT_PANE)) {
        QAction *action = toggle->actionForContext();
        // Keeps the check mark right when the area is shown or hidden by other means. setChecked()
        // does not emit triggered(), so the handler above is not run again.
        connect(m_outputPaneArea, &OutputPaneArea::visibilityChanged, action, &QAction::setChecked);
    }

    ActionManager::actionContainer(Constants::M_WINDOW)->appendGroup(Constants::G_WINDOW_PANES);
    ActionManager::actionContainer(Constants::M_WINDOW)->addSeparator(Constants::G_WINDOW_PANES);

    ActionBuilder(this, Constants::ABOUT_HOST)
        .setText(tr("&About Tesselo Host..."))
        .setMenuRole(QAction::AboutRole)
        .addToContainer(Constants::M_HELP)
        .addOnTriggered(this, &MainWindow::showAbout);
}

void MainWindow::createFileActions()
{
    ActionBuilder(this, Constants::OPEN)
        .setText(tr("&Open File..."))
        .setDefaultKeySequence(QKeySequence::Open)
        .addToContainer(Constants::M_FILE, Constants::G_FILE_OPEN)
        .addOnTriggered(this, &MainWindow::openFiles);

    // Save and Close act on the current document and are off while there is none.
    ActionBuilder save(this, Constants::SAVE);
    save.setText(tr("&Save"))
        .setDefaultKeySequence(QKeySequence::Save)
        .setEnabled(false)
        .addToContainer(Constants::M_FILE, Constants::G_FILE_SAVE)
        .addOnTriggered(this,
                        [] { EditorManager::saveDocument(EditorManager::currentDocument()); });
    ActionBuilder close(this, Constants::CLOSE);
    close.setText(tr("&Close"))
        .setDefaultKeySequence(QKeySequence::Close)
        .setEnabled(false)
        .addToContainer(Constants::M_FILE, Constants::G_FILE_CLOSE)
        .addOnTriggered(this,
                        [] { EditorManager::closeDocument(EditorManager::currentDocument()); });
    QAction *saveAction = save.contextAction();
    QAction *closeAction = close.contextAction();
    // EditorManager is never destroyed, so this window is given as context: the connection ends
    // with it, and the captured actions are not touched afterwards.
    connect(EditorManager::instance(),
            &EditorManager::currentEditorChanged,
            this,
            [saveAction, closeAction](IEditor *editor) {
                saveAction->setEnabled(editor != nullptr);
                closeAction->setEnabled(editor != nullptr);
            });
    // The signal reports changes only, so an editor that is already current has to be taken into
    // account here.
    const bool hasEditor = EditorManager::currentEditor() != nullptr;
    saveAction->setEnabled(hasEditor);
    closeAction->setEnabled(hasEditor);
}

void MainWindow::openFiles()
{
    const QStringList files = QFileDialog::getOpenFileNames(ICore::dialogParent(), tr("Open File"));
    // A cancelled dialog gives an empty list. openEditor() reports its own failures, so one
    // unreadable file does not stop the rest, and the last file that opens ends up current.
    for (const QString &file : files)
        EditorManager::openEditor(Utils::FilePath::fromString(file));
}

void MainWindow::updateEditorArea()
{
    // Counts tabs rather than asking for the current editor. When the last editor closes, its tab
    // is removed before currentEditorChanged is emitted, so the count is already 0 and the
    // placeholder returns.
    m_editorArea->setCurrentIndex(Host::editorArea()->count() > 0 ? 1 : 0);
}

void MainWindow::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName("StatusBar");
    // The buttons come from the pane area but are shown in the status bar, to the left of the
    // slots.
    bar->addWidget(m_outputPaneArea->buttonBar());
    // A reference to the pointer, so that the loop fills the member array itself and not a copy of
    // each element.
    for (QWidget *&slot : m_statusSlots) {
        slot = new QWidget;
        auto layout = new QHBoxLayout(slot);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        bar->addWidget(slot);
    }
}

void MainWindow::addStatusBarWidget(QWidget *widget, int position)
{
    QTC_ASSERT(widget, return );
    // Positions 0 to 2 name the slots on the left; any other, such as -1 or 3, puts the widget at
    // the right end as a permanent one.
    if (position >= 0 && position < 3)
        m_statusSlots[position]->layout()->addWidget(widget);
    else
        statusBar()->addPermanentWidget(widget);
    widget->show();
}

QString MainWindow::aboutText()
{
    // The single arg() call fills both places, since it replaces every occurrence of the
    // lowest-numbered marker.
    QString text = tr("<h3>Tesselo Host %1</h3><p>A small IDE window that hosts plug-ins built "
                      "for the platform version %1.</p>")
                       .arg(ExtensionSystem::PluginManager::hostVersion());
    QStringList rows;
    for (const ExtensionSystem::PluginSpec *spec : ExtensionSystem::PluginManager::plugins()) {
        if (spec->hasError())
            continue;
        // The text is rendered as HTML, so a name like "A<B" must be escaped to show as written.
        // Passing all four strings to one arg() call keeps a "%2" inside a name from being taken
        // for a marker.
        rows << QString("<li>%1 %2 &mdash; %3<br><small>%4</small></li>")
                    .arg(spec->name().toHtmlEscaped(),
                         spec->version().toHtmlEscaped(),
                         spec->vendor().toHtmlEscaped(),
                         spec->filePath().toUserOutput().toHtmlEscaped());
    }
    // Also the case when plug-ins were found but each of them has an error.
    if (rows.isEmpty())
        text += tr("<p>No plug-ins are loaded.</p>");
    else
        text += tr("<p>Loaded plug-ins:</p><ul>%1</ul>").arg(rows.join(QString()));
    return text;
}

void MainWindow::showAbout()
{
    QMessageBox::about(this, tr("About Tesselo Host"), aboutText());
}

void MainWindow::restoreWindowState()
{
    Utils::QtcSettings *settings = ICore::settings();
    // Empty on a first start, which leaves the default size in place.
    const QByteArray geometry = settings->value(geometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray splitter = settings->value(splitterKey).toByteArray();
    // Used when nothing is stored or the stored state is rejected. At a height of 700 this gives
    // 466 to the editors and 233 to the panes.
    if (splitter.isEmpty() || !m_splitter->restoreState(splitter))
        m_splitter->setSizes({height() * 2 / 3, height() / 3});
    // The constructor has already shown the panes, so only a stored false needs action; a missing
    // value counts as visible.
    if (!settings->value(outputVisibleKey, true).toBool())
        m_outputPaneArea->hidePanes();
}

void MainWindow::saveWindowState()
{
    Utils::QtcSettings *settings = ICore::settings();
    settings->setValue(geometryKey, saveGeometry());
    settings->setValue(splitterKey, m_splitter->saveState());
    // isHidden() looks at the area's own state, whereas isVisible() would also be false whenever
    // the window itself is not shown.
    settings->setValue(outputVisibleKey, !m_outputPaneArea->isHidden());
    // Writes the values out now instead of leaving it to a later moment during shutdown.
    settings->sync();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Every document asks about its unsaved changes; one the user keeps keeps the window.
    if (!EditorManager::closeAllDocuments(true)) {
        event->ignore();
        return;
    }
    // Comes after the last point where the user can call the close off, so listeners are not told
    // of a close that is then refused.
    emit ICore::instance()->coreAboutToClose();
    saveWindowState();
    event->accept();
}

} // namespace Core::Internal
