/*
 * Shows the verdicts of a SetupCheck in a non-modal window, one row per finished check with the
 * full text in a pane below. showSetupCheckDialog is the way in: it picks a parent, reuses,
 * replaces or creates the window, and calls run(), which empties the list and starts the check.
 * From there signals drive the window: checkFinished adds a row, finished writes the summary line.
 * The detail pane is rebuilt from the rows and the selection, so it must be refreshed whenever
 * either changes.
 */
#include "setupcheckdialog.h"

#include "llmcore/tesselotr.h"
#include "settings/generalsettings.h"

#include <coreplugin/icore.h>
#include <utils/theme/theme.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Tesselo::Settings {

using Diagnostics::CheckResult;
using Diagnostics::SetupCheck;

namespace {

// Returned by reference so that showSetupCheckDialog can store a new window in it. The QPointer
// turns null by itself when the window is deleted on closing.
QPointer<SetupCheckDialog> &openDialog()
{
    static QPointer<SetupCheckDialog> dialog;
    return dialog;
}

// Skip leaves the switch for the last return, which also catches a value outside the enumerators.
// Without a default label, a compiler can warn when a new status is not handled.
QString markOf(CheckResult::Status status)
{
    switch (status) {
    case CheckResult::Status::Pass:
        return Tr::tr("\u2713 Pass");
    case CheckResult::Status::Fail:
        return Tr::tr("\u2717 Fail");
    case CheckResult::Status::Skip:
        break;
    }
    return Tr::tr("\u2013 Skip");
}

// The colour is looked up when a row is made and stored in it, so a later theme change reaches
// only rows added after it.
QColor colourOf(CheckResult::Status status)
{
    switch (status) {
    case CheckResult::Status::Pass:
        return Utils::creatorColor(Utils::Theme::IconsRunColor);
    case CheckResult::Status::Fail:
        return Utils::creatorColor(Utils::Theme::TextColorError);
    case CheckResult::Status::Skip:
        break;
    }
    return Utils::creatorColor(Utils::Theme::TextColorDisabled);
}

// The values are used as column indexes, so their order must match the header labels set in the
// constructor.
enum Column { MarkColumn, TitleColumn, DetailColumn };

} // namespace

// Builds and connects the widgets only; nothing is checked until run() is called.
SetupCheckDialog::SetupCheckDialog(SetupCheck::Targets targets, QWidget *parent)
    : QDialog(parent)
    , m_targets(targets)
    , m_check(new SetupCheck(this))
{
    setObjectName("Tesselo.SetupCheckDialog");
    setWindowTitle(Tr::tr("Tesselo Setup Check"));
    setModal(false);
    resize(760, 560);

    auto intro = new QLabel(Tr::tr("Checks the settings in use, as last applied with OK or Apply "
                                   "in the options: what completion and chat would do now."),
                            this);
    intro->setWordWrap(true);
    m_pendingEdits = new QLabel(Tr::tr("The General page has edits that are not applied yet and "
                                       "are not checked: apply them, then run the check again."),
                                this);
    m_pendingEdits->setWordWrap(true);
    m_pendingEdits->setVisible(false);

    m_results = new QTreeWidget(this);
    m_results->setObjectName("Tesselo.SetupCheckResults");
    m_results->setColumnCount(3);
    m_results->setHeaderLabels({Tr::tr("Verdict"), Tr::tr("Check"), Tr::tr("Detail")});
    m_results->setRootIsDecorated(false);
    m_results->setWordWrap(true);
    m_results->setUniformRowHeights(false);
    // The selected row shows its whole detail below (Ctrl+click clears it: the failures again).
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    // The detail column takes the width the other two leave: at the initial 760 pixels, at most
    // 760 - 80 - 260 = 420.
    m_results->header()->setStretchLastSection(true);
    m_results->setColumnWidth(MarkColumn, 80);
    m_results->setColumnWidth(TitleColumn, 260);

    // The detail column holds one line; advice that runs longer is read here, whole and
    // wrapped to the window's width, and can be copied (a URL, a command to run).
    m_details = new QTextBrowser(this);
    m_details->setObjectName("Tesselo.SetupCheckDetails");
    m_details->setOpenLinks(false);
    m_details->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(m_results, &QTreeWidget::itemSelectionChanged, this, &SetupCheckDialog::updateDetails);

    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);

    auto buttons = new QDialogButtonBox(this);
    m_runAgain = buttons->addButton(Tr::tr("Run Again"), QDialogButtonBox::ActionRole);
    m_close = buttons->addButton(Tr::tr("Close"), QDialogButtonBox::RejectRole);
    connect(m_runAgain, &QPushButton::clicked, this, &SetupCheckDialog::run);
    // The button box's rejected signal is not connected, so the Close button works through this
    // connection.
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    auto layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_pendingEdits);
    // The list and the detail pane share the spare height 3 to 2; the other rows have no stretch.
    layout->addWidget(m_results, 3);
    layout->addWidget(m_details, 2);
    layout->addWidget(m_summary);
    layout->addWidget(buttons);

    connect(m_check, &SetupCheck::checkFinished, this, &SetupCheckDialog::addResult);
    connect(m_check, &SetupCheck::finished, this, &SetupCheckDialog::showFinished);
}

// Network steps still running end with the window.
SetupCheckDialog::~SetupCheckDialog()
{
    m_check->cancel();
}

// Takes effect at the next run(), which hands the targets to the check; a run under way is not
// touched.
void SetupCheckDialog::setTargets(SetupCheck::Targets targets)
{
    m_targets = targets;
}

void SetupCheckDialog::run()
{
    // Cancelled before the rows are cleared: in the other order, a verdict delivered in between
    // would stay among the new ones.
    m_check->cancel();
    m_results->clear();
    // With no rows left, this blanks both the detail pane and its placeholder.
    updateDetails();
    m_pendingEdits->setVisible(generalSettings().isDirty());
    // Set before start(), so that a summary written during that call would not be overwritten.
    m_summary->setText(Tr::tr("Checking..."));
    m_check->setTargets(m_targets);
    m_check->start();
}

void SetupCheckDialog::addResult(const CheckResult &result)
{
    auto item = new QTreeWidgetItem(m_results);
    item->setText(MarkColumn, markOf(result.status));
    item->setForeground(MarkColumn, colourOf(result.status));
    // updateDetails() finds the failed rows by this name, so it does not depend on the translated
    // mark.
    item->setData(MarkColumn, Qt::UserRole, Diagnostics::statusName(result.status));
    item->setText(TitleColumn, result.title);
    item->setText(DetailColumn, result.detail);
    item->setToolTip(DetailColumn, result.detail);
    item->setData(TitleColumn, Qt::UserRole, result.name);
    m_results->scrollToItem(item);
    // With nothing selected, a new failure has to join the ones already shown in the pane.
    updateDetails();
}

// A selected row wins; without one, the failed rows are gathered in list order. If there are none
// either, the text is empty and the placeholder shows.
void SetupCheckDialog::updateDetails()
{
    QList<QTreeWidgetItem *> shown = m_results->selectedItems();
    if (shown.isEmpty()) {
        for (int i = 0; i < m_results->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_results->topLevelItem(i);
            if (item->data(MarkColumn, Qt::UserRole).toString()
                == Diagnostics::statusName(CheckResult::Status::Fail))
                shown << item;
        }
    }
    QString html;
    for (const QTreeWidgetItem *item : std::as_const(shown)) {
        // The texts are escaped before line breaks are inserted, or the breaks would be escaped
        // too. The three values go into one arg() call, so a "%1" inside a detail is not taken for
        // a placeholder.
        html += QStringLiteral("<p><b>%1: %2</b><br>%3</p>")
                    .arg(item->text(TitleColumn).toHtmlEscaped(),
                         item->text(MarkColumn).toHtmlEscaped(),
                         item->text(DetailColumn).toHtmlEscaped().replace('\n', "<br>"));
    }
    m_details->setHtml(html);
    // An empty list gets no placeholder, since before the first verdict it would be too early to
    // say that no check has failed.
    m_details->setPlaceholderText(
        m_results->topLevelItemCount() == 0
            ? QString()
            : Tr::tr("No check has failed. Select a check to read its whole detail here."));
}

void SetupCheckDialog::showFinished()
{
    int failed = 0;
    for (const CheckResult &result : m_check->results()) {
        if (result.status == CheckResult::Status::Fail)
            ++failed;
    }
    if (failed == 0)
        m_summary->setText(Tr::tr("All checks passed."));
    else if (failed == 1)
        m_summary->setText(Tr::tr("1 check failed: see its detail for what to do."));
    else
        m_summary->setText(
            Tr::tr("%1 checks failed: see their details for what to do.").arg(failed));
}

// The returned window deletes itself when closed, so a caller that keeps the pointer should hold
// it in a QPointer.
SetupCheckDialog *showSetupCheckDialog(SetupCheck::Targets targets)
{
    QWidget *parent = Core::ICore::dialogParent();
    // A dialog that has just closed (the Connection Error that offered the check) may still be
    // the active window until it is gone; the window would go with it.
    while (parent && !parent->isVisible())
        parent = parent->parentWidget();
    // Reached when no widget in the parent chain is visible.
    if (!parent)
        parent = Core::ICore::mainWindow();
    QPointer<SetupCheckDialog> &dialog = openDialog();
    // Asked from the window itself (it is the active one), it keeps its place.
    if (dialog && (parent == dialog || dialog->isAncestorOf(parent)))
        parent = dialog->parentWidget();
    // A window under another parent would sit behind a modal dialog opened since (the options
    // dialog, say) and take no input there: it gives way to one of the new parent's.
    if (dialog && dialog->parentWidget() != parent) {
        // Deleting it at once runs the destructor, which cancels its check; the code below then
        // builds a new window and starts over.
        delete dialog.data();
        dialog.clear();
    }
    if (dialog) {
        // Compared before setTargets() overwrites the old value. A run in progress for the same
        // targets is left to go on; other targets, or a finished run, start afresh.
        const bool otherTargets = dialog->targets() != targets;
        dialog->setTargets(targets);
        if (otherTargets || !dialog->check()->isRunning())
            dialog->run();
    } else {
        dialog = new SetupCheckDialog(targets, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->run();
    }
    dialog->show();
    // show() does nothing for a window already visible, so raising and activating are what bring a
    // reused one forward.
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace Tesselo::Settings
