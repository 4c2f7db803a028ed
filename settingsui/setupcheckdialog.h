#pragma once

#include "diagnostics/setupcheck.h"

#include <QDialog>

QT_BEGIN_NAMESPACE
class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeWidget;
QT_END_NAMESPACE

namespace Tesselo::Settings {

// The verdicts of the setup check, filled in one by one as the checks finish, in a window that
// leaves the rest of the IDE usable while it runs. It checks the settings in use, as last
// applied: what completion and chat would do now. Edits not yet applied are not checked, and
// the dialog says so when the General page holds some.
class SetupCheckDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SetupCheckDialog(Diagnostics::SetupCheck::Targets targets, QWidget *parent = nullptr);
    ~SetupCheckDialog() override;

    Diagnostics::SetupCheck::Targets targets() const { return m_targets; }
    void setTargets(Diagnostics::SetupCheck::Targets targets);
    // Starts the checks afresh, forgetting the verdicts shown.
    void run();

    Diagnostics::SetupCheck *check() const { return m_check; }
    QTreeWidget *resultList() const { return m_results; }
    // The whole text of the verdicts the list has no room for: the selected check's, or, with
    // none selected, every failed check's, what to do included.
    QTextBrowser *detailsView() const { return m_details; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *pendingEditsLabel() const { return m_pendingEdits; }
    QPushButton *runAgainButton() const { return m_runAgain; }
    QPushButton *closeButton() const { return m_close; }

private:
    void addResult(const Diagnostics::CheckResult &result);
    void showFinished();
    void updateDetails();

    Diagnostics::SetupCheck::Targets m_targets;
    Diagnostics::SetupCheck *m_check = nullptr;
    QTreeWidget *m_results = nullptr;
    QTextBrowser *m_details = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_pendingEdits = nullptr;
    QPushButton *m_runAgain = nullptr;
    QPushButton *m_close = nullptr;
};

// Opens the setup check window and runs it, or brings the open one forward (running it again
// when it is asked for other targets). The window is not modal and deletes itself when closed.
SetupCheckDialog *showSetupCheckDialog(Diagnostics::SetupCheck::Targets targets
                                       = Diagnostics::SetupCheck::Targets::CompletionAndChat);

} // namespace Tesselo::Settings
