#include "completionstatusbutton.h"

#include "completion/completionstatus.h"
#include "llmcore/tesselotr.h"
#include "settings/projectsettings.h"
#include "settings/settingspageconstants.h"
#include "settingsui/setupcheckdialog.h"
#include "tesseloconstants.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/idocument.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <utils/icon.h>

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace Tesselo::Internal {

namespace {

// Error texts come from servers; the tool tip shows a readable piece of them.
constexpr qsizetype maxShownErrorChars = 400;

// Made when first shown: each is an image read and tinted, and most starts show only one.
const QIcon &tintedIcon(QIcon &made, Utils::Theme::Color color)
{
    if (made.isNull()) {
        made = Utils::Icon(
                   {{Utils::FilePath::fromString(QString::fromUtf8(Constants::TESSELO_ICON_PATH)),
                     color}},
                   Utils::Icon::ToolBarStyle)
                   .icon();
    }
    return made;
}

// 999 gives "999 ms", 1000 gives "1.0 s" and 1540 gives "1.5 s".
QString describeLatency(qint64 ms)
{
    if (ms < 1000)
        return Tr::tr("%1 ms").arg(ms);
    return Tr::tr("%1 s").arg(QString::number(double(ms) / 1000.0, 'f', 1));
}

QString shownError(const QString &error)
{
    // White space is collapsed before measuring, so line breaks in the error neither use up the
    // limit nor break the tool tip into more lines.
    QString shown = error.simplified();
    if (shown.size() > maxShownErrorChars)
        shown = shown.left(maxShownErrorChars) + QStringLiteral("...");
    return shown;
}

// Null when no document is current or no project is open, so callers must check the result.
ProjectExplorer::Project *currentProject()
{
    Core::IDocument *document = Core::EditorManager::currentDocument();
    if (!document || !ProjectExplorer::ProjectManager::hasProjects())
        return nullptr;
    return ProjectExplorer::ProjectManager::projectForFile(document->filePath());
}

} // namespace

CompletionStatusButton::CompletionStatusButton(CompletionStatus &status,
                                               QAction *requestAction,
                                               QWidget *parent)
    : QToolButton(parent)
    , m_status(status)
    , m_menu(new QMenu(this))
    , m_elapsedTimer(new QTimer(this))
{
    // A click must leave the keyboard where the user types.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    if (requestAction) {
        m_menu->addAction(requestAction);
        // Idle, the button shows the command's own icon: the same image in the same tint.
        m_idleIcon = requestAction->icon();
    }
    m_checkSetup = m_menu->addAction(Tr::tr("Check Setup..."));
    m_openSettings = m_menu->addAction(Tr::tr("Tesselo Settings..."));
    m_menu->addSeparator();
    m_projectCompletion = m_menu->addAction(QString());
    m_projectCompletion->setCheckable(true);
    updateProjectAction();

    connect(m_checkSetup, &QAction::triggered, this, [] { Settings::showSetupCheckDialog(); });
    connect(m_openSettings, &QAction::triggered, this, [] {
        // The options dialog runs modally: opened once the menu has closed, not from inside it.
        QTimer::singleShot(0, [] {
            Core::ICore::showOptionsDialog(
                Utils::Id(Settings::Constants::GENERAL_SETTINGS_PAGE_ID));
        });
    });
    connect(m_projectCompletion, &QAction::triggered, this, [this](bool checked) {
        toggleProjectCompletion(checked);
    });
    connect(m_menu, &QMenu::aboutToShow, this, &CompletionStatusButton::updateProjectAction);
    connect(this, &QToolButton::clicked, this, &CompletionStatusButton::showActionsMenu);

    // Single-shot, re-armed for the next whole second of the wait by each refresh.
    m_elapsedTimer->setSingleShot(true);
    connect(m_elapsedTimer, &QTimer::timeout, this, &CompletionStatusButton::refresh);
    connect(&m_status, &CompletionStatus::changed, this, &CompletionStatusButton::refresh);
    refresh();
}

void CompletionStatusButton::refresh()
{
    const CompletionStatus::State state = m_status.state();
    QStringList tip;
    switch (state) {
    case CompletionStatus::State::Idle:
        setIcon(tintedIcon(m_idleIcon, Utils::Theme::IconsBaseColor));
        setText(QString());
        setProperty("completionState", QStringLiteral("idle"));
        tip << Tr::tr("Tesselo code completion: idle");
        break;
    case CompletionStatus::State::Running: {
        const qint64 waited = m_status.runningForMs();
        const qint64 seconds = waited / 1000;
        setIcon(tintedIcon(m_runningIcon, Utils::Theme::IconsRunColor));
        // The first second passes without a number: most completions come within it.
        setText(seconds > 0 ? Tr::tr("%1 s").arg(seconds) : QString());
        setProperty("completionState", QStringLiteral("running"));
        tip << (seconds > 0
                    ? Tr::tr("Tesselo code completion: waiting for the model (%1 s)").arg(seconds)
                    : Tr::tr("Tesselo code completion: waiting for the model"));
        break;
    }
    case CompletionStatus::State::Failed:
        setIcon(tintedIcon(m_failedIcon, Utils::Theme::IconsWarningColor));
        setText(QString());
        setProperty("completionState", QStringLiteral("failed"));
        tip << Tr::tr("Tesselo code completion: the last request failed");
        break;
    }
    if (!m_status.lastError().isEmpty())
        tip << Tr::tr("Last error: %1").arg(shownError(m_status.lastError()));
    if (const std::optional<qint64> latency = m_status.lastLatencyMs())
        tip << Tr::tr("Last completion: %1").arg(describeLatency(*latency));
    if (!m_status.lastNote().isEmpty())
        tip << Tr::tr("Last suggestion %1").arg(m_status.lastNote());
    tip << Tr::tr("Click for the Tesselo menu.");
    setToolTip(tip.join(QLatin1Char('\n')));

    // The timer runs only while a request waits, and wakes at its next whole second.
    if (state == CompletionStatus::State::Running)
        m_elapsedTimer->start(int(1000 - m_status.runningForMs() % 1000));
    else
        m_elapsedTimer->stop();
}

void CompletionStatusButton::updateProjectAction()
{
    ProjectExplorer::Project *project = currentProject();
    m_projectCompletion->setEnabled(project != nullptr);
    // Disabled and unchecked, so that neither the name nor the tick of the previous project stays
    // behind.
    if (!project) {
        m_projectCompletion->setText(Tr::tr("Completion in This Project"));
        m_projectCompletion->setChecked(false);
        return;
    }
    m_projectCompletion->setText(
        Tr::tr("Completion in Project \"%1\"").arg(project->displayName()));
    m_projectCompletion->setChecked(Settings::ProjectSettings(project).isEnabled());
}

void CompletionStatusButton::showActionsMenu()
{
    // Needed before sizeHint(), although aboutToShow updates the entry as well: the project's name
    // can change the size of the menu, and the position is worked out from it.
    updateProjectAction();
    // Above the button: the status bar is at the bottom of the window.
    const QSize size = m_menu->sizeHint();
    // A menu 120 pixels high opens 120 pixels above the button's top left corner, so its lower
    // edge meets the button.
    m_menu->popup(mapToGlobal(QPoint(0, -size.height())));
}

// The project's own switch decides from now on, as when it is set in the project's panel.
void CompletionStatusButton::toggleProjectCompletion(bool enabled)
{
    // Looked up again instead of remembered from when the menu opened, so the switch applies to
    // the document that is current now.
    ProjectExplorer::Project *project = currentProject();
    if (!project)
        return;
    Settings::ProjectSettings settings(project);
    settings.enableTesselo.setValue(enabled);
    settings.setUseGlobalSettings(false);
    // Saved before the entry is updated, because updateProjectAction() builds its own
    // ProjectSettings from the project and takes the tick from there.
    settings.save(project);
    updateProjectAction();
}

} // namespace Tesselo::Internal
