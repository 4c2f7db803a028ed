/*
 * Drives an OptionsDialog with a small set of registered pages and checks page order, editing, the
 * buttons, widget lifetime and the modal entry point in ICore. The dialogs are never handed their
 * pages: each page joins a global list when constructed, so a test has its pages in place before
 * it opens a dialog. Tests find widgets by page id or object name, act on them as a user would,
 * then compare the settings' applied value, their pending (volatile) value and sometimes the
 * stored settings. Fresh settings and pages are built around every test, because the page list and
 * the settings store are shared by the whole process.
 */
#include <coreplugin/dialogs/ioptionspage.h>
#include <coreplugin/host/optionsdialog.h>
#include <coreplugin/icore.h>
#include <utils/aspects.h>
#include <utils/layoutbuilder.h>
#include <utils/qtcsettings.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Utils;
using Core::Internal::OptionsDialog;

namespace {

class PageSettings final : public AspectContainer
{
public:
    // The member text is constructed before this body runs, so it already belongs to the container
    // when setAutoApply() is called.
    PageSettings(const Key &key, bool autoApply)
    {
        setAutoApply(autoApply);
        text.setSettingsKey(key);
        text.setLabelText("Text:");
        text.setDisplayStyle(StringAspect::LineEditDisplay);
        text.setDefaultValue("initial");
        // The layouter captures this and runs later, when a page widget is built, so the container
        // must still exist then.
        setLayouter([this] { return Layouting::Column{text, Layouting::st}; });
    }

    StringAspect text{this};
};

// The using declarations make two setters public so that tests can alter a page after
// construction, such as giving it an icon or removing its provider.
class Page final : public Core::IOptionsPage
{
public:
    Page(const char *id, const char *category, const QString &name, AspectContainer *settings)
    {
        setId(id);
        setDisplayName(name);
        setCategory(category);
        setDisplayCategory(QByteArray(category).startsWith("Test") ? "Testing" : "Other");
        // Only the raw pointer is captured, so the page does not own its settings and must be
        // destroyed before them.
        setSettingsProvider([settings] { return settings; });
    }

    using Core::IOptionsPage::setCategoryIconPath;
    using Core::IOptionsPage::setSettingsProvider;
};

// A page with a widget of its own instead of settings.
class WidgetPage final : public Core::IOptionsPage
{
public:
    WidgetPage(const char *id, const std::function<Core::IOptionsPageWidget *()> &creator)
    {
        setId(id);
        setCategory("Test.Category");
        setDisplayName("Custom");
        setWidgetCreator(creator);
    }
};

// Searches the global list and returns a pointer the caller does not own, or nullptr when no page
// has the id.
Core::IOptionsPage *registeredPage(Id id)
{
    for (Core::IOptionsPage *page : Core::IOptionsPage::allOptionsPages()) {
        if (page->id() == id)
            return page;
    }
    return nullptr;
}

// Returns the first line edit below the page's widget, which is unambiguous because PageSettings
// lays out a single text aspect. The result is null if the page has no widget or no line edit.
QLineEdit *textField(OptionsDialog &dialog, Id pageId)
{
    QWidget *widget = dialog.pageWidget(pageId);
    return widget ? widget->findChild<QLineEdit *>() : nullptr;
}

} // namespace

class tst_OptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. Tests rely on the resulting positions in
    // m_pages: 0 is Auto, 1 is Plain, 2 is Other and 3 is Empty.
    void init()
    {
        // The store outlives a single test. Without clearing it, the Cancel row would still find
        // the "Test.plain" key written by the OK row before it.
        Core::ICore::settings()->clear();
        m_plain = std::make_unique<PageSettings>("Test.plain", false);
        m_auto = std::make_unique<PageSettings>("Test.auto", true);
        m_other = std::make_unique<PageSettings>("Test.other", false);
        // Registered out of order on purpose.
        m_pages.emplace_back(
            std::make_unique<Page>("Test.3Auto", "Test.Category", "Auto", m_auto.get()));
        m_pages.emplace_back(
            std::make_unique<Page>("Test.1Plain", "Test.Category", "Plain", m_plain.get()));
        m_pages.emplace_back(
            std::make_unique<Page>("Other.1Page", "Other.Category", "Other", m_other.get()));
        m_pages.emplace_back(
            std::make_unique<Page>("Test.2Empty", "Test.Category", "Empty", nullptr));
        // The constructor installed a provider that returns null; an empty function replaces it,
        // leaving the page with no provider at all.
        m_pages.back()->setSettingsProvider({});
    }

    void cleanup()
    {
        // Pages go first because their providers hold raw pointers to the containers reset below.
        m_pages.clear();
        m_plain.reset();
        m_auto.reset();
        m_other.reset();
    }

    void pagesRegisterThemselvesAndLeaveWhenDestroyed()
    {
        const QList<Core::IOptionsPage *> all = Core::IOptionsPage::allOptionsPages();
        QCOMPARE(all.size(), 4);
        QCOMPARE(registeredPage("Test.1Plain"), m_pages.at(1).get());
        // Destroys the Empty page. The list is fetched again afterwards because all is a copy
        // taken earlier and would still hold 4 entries.
        m_pages.pop_back();
        QCOMPARE(Core::IOptionsPage::allOptionsPages().size(), 3);
        QCOMPARE(registeredPage("Test.2Empty"), nullptr);
    }

    void categoriesAndPagesAreOrderedById()
    {
        QTemporaryDir dir;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString iconPath = dir.filePath("icon.png");
        QVERIFY(image.save(iconPath));
        // The icon is set on Auto alone, which sorts last in its category, so the icon check below
        // shows that the category's icon need not come from its first page.
        m_pages.at(0)->setCategoryIconPath(FilePath::fromString(iconPath));

        OptionsDialog dialog;
        QCOMPARE(dialog.categories(), (QList<Id>{"Other.Category", "Test.Category"}));
        // Registration order was 3Auto, 1Plain, 2Empty, so this list can only match if the ids
        // were sorted.
        QCOMPARE(dialog.pageIds("Test.Category"),
                 (QList<Id>{"Test.1Plain", "Test.2Empty", "Test.3Auto"}));

        auto list = dialog.findChild<QListWidget *>("OptionsDialog.Categories");
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QString("Testing"));
        QVERIFY(!list->item(1)->icon().isNull());

        auto tabs = dialog.findChild<QTabWidget *>("OptionsDialog.Pages.Test.Category");
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QString("Plain"));
        QCOMPARE(tabs->tabText(1), QString("Empty"));
        QCOMPARE(tabs->tabText(2), QString("Auto"));
        // Page widgets come from the container's layouter and sit in a scroll area.
        QVERIFY(qobject_cast<QScrollArea *>(tabs->widget(0)));
        QCOMPARE(textField(dialog, "Test.1Plain")->text(), QString("initial"));

        QVERIFY(dialog.selectPage("Test.3Auto"));
        QCOMPARE(dialog.currentPageId(), Id("Test.3Auto"));
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(tabs->currentIndex(), 2);
        QVERIFY(!dialog.selectPage("No.Such.Page"));
    }

    void buttonsApplyWriteOrDropEdits_data()
    {
        // The applied column says whether edits reach the value and the store; stillOpen says
        // whether the dialog remains visible after the click.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("stillOpen");

        QTest::newRow("Apply") << "OptionsDialog.ApplyButton" << true << true;
        QTest::newRow("OK") << "OptionsDialog.OkButton" << true << false;
        QTest::newRow("Cancel") << "OptionsDialog.CancelButton" << false << false;
    }

    void buttonsApplyWriteOrDropEdits()
    {
        QFETCH(QString, button);
        QFETCH(bool, applied);
        QFETCH(bool, stillOpen);

        OptionsDialog dialog;
        dialog.show();
        QLineEdit *plain = textField(dialog, "Test.1Plain");
        QLineEdit *other = textField(dialog, "Other.1Page");
        QVERIFY(plain && other);
        // Selecting first makes the typed text replace "initial" instead of being inserted into
        // it.
        plain->selectAll();
        QTest::keyClicks(plain, "edited");
        other->setText("elsewhere");
        // Until a button is pressed the edit lives only in the volatile value; calling the aspect
        // returns the applied one.
        QCOMPARE(m_plain->text(), QString("initial"));
        QCOMPARE(m_plain->text.volatileValue(), QString("edited"));

        auto pushButton = dialog.findChild<QPushButton *>(button);
        QVERIFY(pushButton);
        pushButton->click();

        const QString expected = applied ? "edited" : "initial";
        QCOMPARE(m_plain->text(), expected);
        // Both values must agree again: "edited" after Apply or OK, and "initial" after Cancel,
        // which resets the pending text.
        QCOMPARE(m_plain->text.volatileValue(), expected);
        // Every page is applied, not only the one shown.
        QCOMPARE(m_other->text(), applied ? QString("elsewhere") : QString("initial"));
        QCOMPARE(Core::ICore::settings()->contains("Test.plain"), applied);
        if (applied)
            QCOMPARE(Core::ICore::settings()->value("Test.plain").toString(), QString("edited"));
        QCOMPARE(dialog.isVisible(), stillOpen);
        // A result exists only once the dialog has closed, so the Apply row skips this check.
        if (!stillOpen)
            QCOMPARE(dialog.result(), int(applied ? QDialog::Accepted : QDialog::Rejected));
    }

    void buttonsComeInTheOrderOfThePlatformsButtonBox()
    {
        OptionsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto box = qobject_cast<QDialogButtonBox *>(dialog.okButton()->parentWidget());
        QVERIFY(box);
        QCOMPARE(dialog.cancelButton()->parentWidget(), box);
        QCOMPARE(dialog.applyButton()->parentWidget(), box);

        // What a plain button box makes of the same buttons under this platform's style.
        QDialogButtonBox reference(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                   | QDialogButtonBox::Apply);
        // Reads the buttons in layout order. Spacer items have no widget, so the cast yields null
        // and they are skipped. A button that is not a standard one would appear as NoButton and
        // break the comparison.
        const auto order = [](QDialogButtonBox *buttons) {
            QList<QDialogButtonBox::StandardButton> result;
            for (int i = 0; i < buttons->layout()->count(); ++i) {
                if (auto button
                    = qobject_cast<QAbstractButton *>(buttons->layout()->itemAt(i)->widget()))
                    result << buttons->standardButton(button);
            }
            return result;
        };
        QCOMPARE(order(box), order(&reference));
        QCOMPARE(order(box).size(), 3);
        // Return takes OK.
        QVERIFY(dialog.okButton()->isDefault());
    }

    void dialogParentIsTheOpenOptionsDialog()
    {
        bool seen = false;
        bool parentIsDialog = false;
        // showOptionsDialog() blocks until the dialog closes, so the checks are queued beforehand
        // and run inside its event loop. The reject() call ends that loop and lets the test
        // continue. If no dialog is active, seen stays false and the test fails.
        QTimer::singleShot(0, this, [&] {
            auto dialog = qobject_cast<OptionsDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            parentIsDialog = Core::ICore::dialogParent() == dialog;
            dialog->reject();
        });
        Core::ICore::showOptionsDialog("Test.1Plain");
        QVERIFY(seen);
        // So a page's message boxes and file dialogs open over the dialog.
        QVERIFY(parentIsDialog);
    }

    void autoApplyingPageShowsChangesAtOnce()
    {
        OptionsDialog dialog;
        dialog.show();
        QLineEdit *field = textField(dialog, "Test.3Auto");
        QVERIFY(field);
        QSignalSpy changed(m_auto.get(), &AspectContainer::changed);
        field->selectAll();
        QTest::keyClicks(field, "now");
        QCOMPARE(m_auto->text(), QString("now"));
        // Typing "now" takes three key clicks, and each may signal, so only a lower bound is
        // checked.
        QVERIFY(changed.count() >= 1);

        // A change made elsewhere while the page is open shows in it.
        m_auto->text.setValue("from code");
        QCOMPARE(field->text(), QString("from code"));

        // Cancel has nothing pending to drop.
        dialog.findChild<QPushButton *>("OptionsDialog.CancelButton")->click();
        QCOMPARE(m_auto->text(), QString("from code"));
    }

    void closingTheDialogDropsPendingEdits()
    {
        {
            // The inner scope destroys the dialog without any button being clicked, so the
            // destruction itself has to discard the pending edit.
            OptionsDialog dialog;
            textField(dialog, "Test.1Plain")->setText("unsaved");
            QVERIFY(m_plain->isDirty());
        }
        QVERIFY(!m_plain->isDirty());
        QCOMPARE(m_plain->text(), QString("initial"));
    }

    void eachOpeningBuildsFreshPageWidgets()
    {
        // A QPointer turns null when its widget is deleted, which shows that the old page widget
        // went away with its dialog.
        QPointer<QLineEdit> first;
        {
            OptionsDialog dialog;
            first = textField(dialog, "Test.1Plain");
            dialog.findChild<QPushButton *>("OptionsDialog.OkButton")->click();
        }
        QVERIFY(first.isNull());
        OptionsDialog again;
        QVERIFY(textField(again, "Test.1Plain"));
        // Setting the value from code shows that the aspect is now connected to the new dialog's
        // field.
        m_plain->text.setValue("shown");
        QCOMPARE(textField(again, "Test.1Plain")->text(), QString("shown"));
    }

    void showOptionsDialogOpensAtThePage()
    {
        Id shown;
        bool secondCallRefused = false;
        QTimer::singleShot(0, this, [&] {
            auto dialog = qobject_cast<OptionsDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Recorded before the nested call below, which moves the dialog from Test.3Auto to
            // Test.1Plain.
            shown = dialog->currentPageId();
            // While open, another request only turns the dialog to that page.
            secondCallRefused = !Core::ICore::showOptionsDialog("Test.1Plain");
            if (dialog->currentPageId() != Id("Test.1Plain"))
                secondCallRefused = false;
            textField(*dialog, "Test.1Plain")->setText("via OK");
            dialog->okButton()->click();
        });
        // Returns only after the queued lambda has clicked OK. This outer call yields true, while
        // the nested one made during it yields false.
        QVERIFY(Core::ICore::showOptionsDialog("Test.3Auto"));
        QCOMPARE(shown, Id("Test.3Auto"));
        QVERIFY(secondCallRefused);
        QCOMPARE(m_plain->text(), QString("via OK"));
    }

    void widgetCreatorPagesGetApplyAndCancel()
    {
        int applied = 0;
        int cancelled = 0;
        // Declared after the counters it captures by reference and before the dialog, so it stays
        // registered for the dialog's whole life and the counters outlive both.
        const WidgetPage page("Test.9Custom", [&] {
            auto widget = new Core::IOptionsPageWidget;
            widget->setOnApply([&] { ++applied; });
            widget->setOnCancel([&] { ++cancelled; });
            return widget;
        });
        {
            OptionsDialog dialog;
            QVERIFY(dialog.pageWidget("Test.9Custom"));
            dialog.applyButton()->click();
            QCOMPARE(applied, 1);
            dialog.cancelButton()->click();
            QCOMPARE(cancelled, 1);
        }
        // Checked again after the dialog is destroyed: destruction must not run the cancel
        // callback a second time.
        QCOMPARE(cancelled, 1);
    }

private:
    std::unique_ptr<PageSettings> m_plain;
    std::unique_ptr<PageSettings> m_auto;
    std::unique_ptr<PageSettings> m_other;
    // Declared last so that it is destroyed first, which keeps the pages from outliving their
    // settings even without cleanup().
    std::vector<std::unique_ptr<Page>> m_pages;
};

// Supplies main() with a QApplication, which widgets require. The .moc include is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_OptionsDialog)

#include "tst_optionsdialog.moc"
