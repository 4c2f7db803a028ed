/*
 * Builds the options dialog from the registered options pages and carries a set of edits through
 * to its end. The constructor sorts and groups the pages and asks each one for its widget at once,
 * so apply() also reaches pages the user never opened. OK, Cancel and plain destruction all end in
 * finishPages(), which takes effect once and has the pages let go of their widgets while these
 * still exist. ICore::showOptionsDialog() runs the dialog modally and keeps track of the open one.
 */
#include <coreplugin/host/optionsdialog.h>

#include <coreplugin/dialogs/ioptionspage.h>
#include <coreplugin/icore.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Core {

namespace {

// The dialog now open, or null. The QPointer clears itself when the dialog on
// showOptionsDialog()'s stack is destroyed, so nobody has to reset it.
QPointer<Internal::OptionsDialog> &openDialog()
{
    static QPointer<Internal::OptionsDialog> dialog;
    return dialog;
}

} // namespace

bool ICore::showOptionsDialog(const Utils::Id pageId, QWidget *parent)
{
    // A second call while the dialog is open, for instance from code run by its event loop, moves
    // the open one to the page and returns false at once, without waiting for the outcome.
    if (Internal::OptionsDialog *dialog = openDialog()) {
        dialog->selectPage(pageId);
        dialog->raise();
        dialog->activateWindow();
        return false;
    }
    Internal::OptionsDialog dialog(parent ? parent : ICore::dialogParent());
    openDialog() = &dialog;
    dialog.selectPage(pageId);
    return dialog.exec() == QDialog::Accepted;
}

namespace Internal {

OptionsDialog::OptionsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("OptionsDialog");
    setWindowTitle(tr("Options"));
    resize(960, 680);

    QList<IOptionsPage *> pages = IOptionsPage::allOptionsPages();
    // Sorting by category first makes the grouping below work, since it compares each page only
    // with the last category. Pages B/2, A/1, B/1 become A/1, B/1, B/2 and give the two categories
    // A and B.
    std::stable_sort(pages.begin(), pages.end(), [](IOptionsPage *a, IOptionsPage *b) {
        if (a->category() != b->category())
            return a->category() < b->category();
        return a->id() < b->id();
    });
    for (IOptionsPage *page : std::as_const(pages)) {
        if (m_categories.isEmpty() || m_categories.last().id != page->category())
            m_categories.append(Category{page->category(), {}, {}, nullptr});
        Category &category = m_categories.last();
        // The first page, in id order, with a non-empty category name names the category; without
        // one the category's id is shown.
        if (category.displayName.isEmpty())
            category.displayName = page->displayCategory();
        category.pages.append(page);
    }

    m_categoryList = new QListWidget;
    m_categoryList->setObjectName("OptionsDialog.Categories");
    m_categoryList->setIconSize(QSize(24, 24));
    m_categoryList->setMaximumWidth(220);
    m_stack = new QStackedWidget;

    for (Category &category : m_categories) {
        QIcon icon;
        for (IOptionsPage *page : std::as_const(category.pages)) {
            if (icon.isNull() && !page->categoryIconPath().isEmpty())
                icon = QIcon(page->categoryIconPath().toString());
        }
        const QString name
            = category.displayName.isEmpty() ? category.id.toString() : category.displayName;
        auto item = new QListWidgetItem(icon, name, m_categoryList);
        item->setData(Qt::UserRole, category.id.toString());

        category.tabs = new QTabWidget;
        category.tabs->setObjectName("OptionsDialog.Pages." + category.id.toString());
        for (IOptionsPage *page : std::as_const(category.pages)) {
            QWidget *widget = page->widget();
            auto scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            // The scroll area takes ownership, so the page's widget dies with the dialog.
            scroll->setWidget(widget);
            category.tabs->addTab(scroll, page->displayName());
            m_pageWidgets.insert(page->id(), widget);
        }
        // Row c of the list, page c of the stack and m_categories[c] belong together; the
        // connection below and selectPage() rely on it.
        m_stack->addWidget(category.tabs);
    }
    connect(
        m_categoryList, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);

    auto buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                        | QDialogButtonBox::Apply);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_cancelButton = buttons->button(QDialogButtonBox::Cancel);
    m_applyButton = buttons->button(QDialogButtonBox::Apply);
    m_okButton->setText(tr("OK"));
    m_cancelButton->setText(tr("Cancel"));
    m_applyButton->setText(tr("Apply"));
    m_okButton->setObjectName("OptionsDialog.OkButton");
    m_cancelButton->setObjectName("OptionsDialog.CancelButton");
    m_applyButton->setObjectName("OptionsDialog.ApplyButton");
    connect(m_okButton, &QPushButton::clicked, this, &OptionsDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &OptionsDialog::reject);
    connect(m_applyButton, &QPushButton::clicked, this, &OptionsDialog::apply);

    auto content = new QHBoxLayout;
    content->addWidget(m_categoryList);
    content->addWidget(m_stack, 1);
    auto layout = new QVBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addWidget(buttons);

    // The list has no current row until one is set. This also leaves the first category selected
    // when selectPage() is later given an unknown id.
    if (!m_categories.isEmpty())
        m_categoryList->setCurrentRow(0);
}

OptionsDialog::~OptionsDialog()
{
    // Destroyed without accept() or reject(): pending edits are dropped as on Cancel.
    if (!m_finished) {
        for (const Category &category : std::as_const(m_categories)) {
            for (IOptionsPage *page : category.pages)
                page->cancel();
        }
        // Still in the destructor's body, so the widgets exist when the pages let go of them; the
        // base class deletes them afterwards.
        finishPages();
    }
}

bool OptionsDialog::selectPage(Utils::Id pageId)
{
    for (int c = 0; c < m_categories.size(); ++c) {
        const Category &category = m_categories.at(c);
        for (int p = 0; p < category.pages.size(); ++p) {
            if (category.pages.at(p)->id() == pageId) {
                m_categoryList->setCurrentRow(c);
                category.tabs->setCurrentIndex(p);
                return true;
            }
        }
    }
    return false;
}

Utils::Id OptionsDialog::currentPageId() const
{
    // With no pages at all the current row is -1, which gives an invalid id.
    const int c = m_categoryList->currentRow();
    if (c < 0 || c >= m_categories.size())
        return {};
    const Category &category = m_categories.at(c);
    const int p = category.tabs->currentIndex();
    if (p < 0 || p >= category.pages.size())
        return {};
    return category.pages.at(p)->id();
}

QList<Utils::Id> OptionsDialog::categories() const
{
    QList<Utils::Id> ids;
    for (const Category &category : m_categories)
        ids.append(category.id);
    return ids;
}

QList<Utils::Id> OptionsDialog::pageIds(Utils::Id categoryId) const
{
    QList<Utils::Id> ids;
    for (const Category &category : m_categories) {
        if (category.id != categoryId)
            continue;
        for (IOptionsPage *page : category.pages)
            ids.append(page->id());
    }
    return ids;
}

QWidget *OptionsDialog::pageWidget(Utils::Id pageId) const
{
    return m_pageWidgets.value(pageId);
}

void OptionsDialog::apply()
{
    for (const Category &category : std::as_const(m_categories)) {
        for (IOptionsPage *page : category.pages)
            page->apply();
    }
}

void OptionsDialog::accept()
{
    // Applying has to come first: after finishPages() the pages have forgotten their widgets.
    apply();
    finishPages();
    QDialog::accept();
}

// QDialog also calls this for Escape and for closing the window, so those drop the edits as Cancel
// does.
void OptionsDialog::reject()
{
    for (const Category &category : std::as_const(m_categories)) {
        for (IOptionsPage *page : category.pages)
            page->cancel();
    }
    finishPages();
    QDialog::reject();
}

void OptionsDialog::finishPages()
{
    if (m_finished)
        return;
    // Set before the pages run, so a nested call returns at once; it also tells the destructor
    // that nothing is pending.
    m_finished = true;
    // The pages' widgets are deleted with their scroll areas; each page forgets its widget.
    for (const Category &category : std::as_const(m_categories)) {
        for (IOptionsPage *page : category.pages)
            page->finish();
    }
    // From here on pageWidget() returns null instead of a widget about to be deleted.
    m_pageWidgets.clear();
}

} // namespace Internal
} // namespace Core
