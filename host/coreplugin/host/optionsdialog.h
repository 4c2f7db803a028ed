#pragma once

#include <utils/id.h>

#include <QDialog>
#include <QMap>

QT_BEGIN_NAMESPACE
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
QT_END_NAMESPACE

namespace Core {

class IOptionsPage;

namespace Internal {

// The options dialog: categories on the left (icon and name, ordered by category id), the
// pages of the selected category as tabs (ordered by page id), OK, Cancel and Apply below.
// Apply and OK apply and write every page; Cancel and closing the window drop pending edits.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    bool selectPage(Utils::Id pageId);
    Utils::Id currentPageId() const;

    QList<Utils::Id> categories() const;
    // Ids of the category's pages in the order they are shown.
    QList<Utils::Id> pageIds(Utils::Id category) const;
    // The page's own widget (inside its scroll area), or null.
    QWidget *pageWidget(Utils::Id pageId) const;

    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *applyButton() const { return m_applyButton; }

    void apply();
    void accept() override;
    void reject() override;

private:
    void finishPages();

    struct Category
    {
        Utils::Id id;
        QString displayName;
        QList<IOptionsPage *> pages;
        QTabWidget *tabs = nullptr;
    };

    QList<Category> m_categories;
    QListWidget *m_categoryList = nullptr;
    QStackedWidget *m_stack = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_applyButton = nullptr;
    QMap<Utils::Id, QWidget *> m_pageWidgets;
    bool m_finished = false;
};

} // namespace Internal
} // namespace Core
