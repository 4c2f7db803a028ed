#include "modaldriver.h"

#include "llmcore/logger.h"
#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/custompromptsettings.h"
#include "settings/generalsettings.h"
#include "settings/providersettings.h"
#include "settings/settingspageconstants.h"

#include <coreplugin/dialogs/ioptionspage.h>
#include <coreplugin/host/optionsdialog.h>
#include <coreplugin/icore.h>
#include <utils/layoutbuilder.h>
#include <utils/qtcsettings.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

using namespace Tesselo::Settings;
using Core::Internal::OptionsDialog;

namespace {

const Utils::Id generalPage(Constants::GENERAL_SETTINGS_PAGE_ID);
const Utils::Id completionPage(Constants::CODE_COMPLETION_SETTINGS_PAGE_ID);
const Utils::Id chatPage(Constants::CHAT_ASSISTANT_SETTINGS_PAGE_ID);
const Utils::Id promptPage(Constants::CUSTOM_PROMPT_SETTINGS_PAGE_ID);
const Utils::Id providerPage(Constants::PROVIDER_SETTINGS_PAGE_ID);

// Walks all descendants of the page and returns the first one the predicate accepts, or null when
// none does. Predicates look at the current state, such as a spin box holding 8000, so a search by
// value has to run before the edit that changes it. Widget must be named at the call, since it
// can't be deduced from a lambda.
template<typename Widget>
Widget *findWidget(QWidget *page, const std::function<bool(Widget *)> &match)
{
    for (Widget *widget : page->findChildren<Widget *>()) {
        if (match(widget))
            return widget;
    }
    return nullptr;
}

// The comparison is exact, colon included, as in "Read Strings Before Cursor:". A changed label in
// the settings therefore shows up here as a null pointer.
QCheckBox *checkBox(QWidget *page, const QString &text)
{
    return findWidget<QCheckBox>(page, [&](QCheckBox *box) { return box->text() == text; });
}

// Callers pass the widget of one page rather than the dialog, because the reset button has the
// same text on each of the five pages.
QPushButton *button(QWidget *page, const QString &text)
{
    return findWidget<QPushButton>(page, [&](QPushButton *b) { return b->text() == text; });
}

// This is the same store that the settings objects write to, so a key seen here is one that a
// later start would read.
Utils::QtcSettings *file()
{
    return Core::ICore::settings();
}

// Provider settings are the fallback for any id not tested above, so a page added to this file
// needs its own branch here, or its tests would silently work on the provider keys.
Utils::AspectContainer *containerOf(Utils::Id page)
{
    if (page == generalPage)
        return &generalSettings();
    if (page == completionPage)
        return &codeCompletionSettings();
    if (page == chatPage)
        return &chatAssistantSettings();
    if (page == promptPage)
        return &customPromptSettings();
    return &providerSettings();
}

} // namespace

// The Tesselo pages inside the host's real options dialog, driven through their widgets.
class tst_OptionsPages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row as well as before every plain test, so rows of one
    // table don't see each other's values.
    void init()
    {
        // Every test starts from the defaults, applied and stored.
        for (Utils::Id page : {generalPage, completionPage, chatPage, promptPage, providerPage}) {
            // Aspects without a settings key are reset too, since the loop takes every aspect of
            // the container.
            for (Utils::BaseAspect *aspect : containerOf(page)->aspects())
                aspect->setVariantValue(aspect->defaultVariantValue());
            // A value equal to its default leaves no entry in the file. The Cancel row of
            // applyOkAndCancel depends on that when it expects Tesselo.ccStream and
            // Tesselo.caTokensThreshold to be absent.
            containerOf(page)->writeSettings();
        }
        // Set after the loop because this switch and ccReadFullFile turn each other off. Coming
        // last, it is certain to be on, which readFullFileAndLineCountExcludeEachOther checks
        // before its first click.
        codeCompletionSettings().readStringsBeforeCursorToggle.setValue(true);
    }

    void pagesAreListedUnderTesseloInOrder()
    {
        OptionsDialog dialog;
        QVERIFY(dialog.categories().contains(Utils::Id(Constants::SETTINGS_CATEGORY)));
        // Comparing whole lists checks the order and also fails on a missing, doubled or
        // additional page.
        QCOMPARE(
            dialog.pageIds(Constants::SETTINGS_CATEGORY),
            (QList<Utils::Id>{generalPage, completionPage, chatPage, promptPage, providerPage}));
        // The category is listed with its name and icon.
        auto categories = dialog.findChild<QListWidget *>("OptionsDialog.Categories");
        QVERIFY(categories);
        const QList<QListWidgetItem *> listed = categories->findItems("Tesselo", Qt::MatchExactly);
        // Exactly one entry is expected: five pages share the category, and they must not produce
        // five entries.
        QCOMPARE(listed.size(), 1);
        QVERIFY(!listed.first()->icon().isNull());

        auto tabs = dialog.findChild<QTabWidget *>("OptionsDialog.Pages.Tesselo.Category");
        QVERIFY(tabs);
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles,
                 (QStringList{"General",
                              "Code Completion",
                              "Chat Assistant",
                              "Custom Prompt",
                              "Provider Settings"}));
    }

    // The kept column says whether the edits should survive the button. Apply and OK share one
    // outcome for the values and differ only in whether the dialog stays open.
    void applyOkAndCancel_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Apply") << "apply" << true;
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancel") << "cancel" << false;
    }

    // Edits four pages in one dialog, checks that the edits are only pending, then presses the
    // button named by the row. For the token limit this means 8000 stays in effect while the box
    // shows 12000; Apply and OK then make it 12000, and Cancel leaves 8000.
    void applyOkAndCancel()
    {
        QFETCH(QString, action);
        QFETCH(bool, kept);

        OptionsDialog dialog;
        dialog.show();

        // One edit per page, made as a person makes it.
        QWidget *general = dialog.pageWidget(generalPage);
        // The field is recognised by its default text, which init() has just restored. The chat
        // model has the same default, so the first match in child order is taken; the check of
        // ccModel.volatileValue() further down proves that the completion model was the one
        // edited.
        QLineEdit *model = findWidget<QLineEdit>(
            general, [](QLineEdit *edit) { return edit->text() == "qwen2.5-coder:7b"; });
        QVERIFY(model);
        // Without the selection the typed characters would be added to the old model name instead
        // of replacing it.
        model->selectAll();
        QTest::keyClicks(model, "codellama:13b");

        QCheckBox *stream = checkBox(dialog.pageWidget(completionPage), "Enable stream option");
        QVERIFY(stream);
        stream->click();

        // The default of 8000 is what tells this spin box from the others on the chat page.
        QSpinBox *limit = findWidget<QSpinBox>(dialog.pageWidget(chatPage),
                                               [](QSpinBox *box) { return box->value() == 8000; });
        QVERIFY(limit);
        limit->setValue(12000);

        QTextEdit *editor = dialog.pageWidget(promptPage)->findChild<QTextEdit *>();
        QVERIFY(editor);
        editor->setPlainText("{\"prompt\": \"x\"}");

        // Pending only, until the dialog is applied.
        QCOMPARE(generalSettings().ccModel(), QString("qwen2.5-coder:7b"));
        // Calling the aspect gives the applied value, while volatileValue() gives what the page
        // holds. Both are needed to show that the keystrokes arrived and yet took no effect.
        QCOMPARE(generalSettings().ccModel.volatileValue(), QString("codellama:13b"));
        QVERIFY(codeCompletionSettings().ccStream());
        QCOMPARE(chatAssistantSettings().caTokensThreshold(), 8000);

        // Any action other than "apply" and "ok" ends in Cancel, so a new row with another name
        // needs a branch of its own.
        if (action == "apply")
            dialog.applyButton()->click();
        else if (action == "ok")
            dialog.okButton()->click();
        else
            dialog.cancelButton()->click();

        // Apply leaves the dialog open; OK and Cancel both close it.
        QCOMPARE(dialog.isVisible(), action == "apply");
        QCOMPARE(generalSettings().ccModel(), kept ? "codellama:13b" : "qwen2.5-coder:7b");
        // Streaming is on by default and the click turned it off, so the kept edit is false and
        // the expected value is the inverse of kept.
        QCOMPARE(codeCompletionSettings().ccStream(), !kept);
        QCOMPARE(chatAssistantSettings().caTokensThreshold(), kept ? 12000 : 8000);
        // Comparing the result of the comparison with kept covers both directions: after Cancel
        // the template must differ from the typed text.
        QCOMPARE(customPromptSettings().customJsonTemplate() == "{\"prompt\": \"x\"}", kept);
        // Nothing pending is left behind.
        QVERIFY(!generalSettings().isDirty());
        QVERIFY(!codeCompletionSettings().isDirty());

        // What was applied is in the settings file, so the next start sees it.
        QCOMPARE(file()->value("Tesselo.ccModel").toString(), kept ? "codellama:13b" : "");
        QCOMPARE(file()->contains("Tesselo.ccStream"), kept);
        QCOMPARE(file()->contains("Tesselo.caTokensThreshold"), kept);
        // The shared object would hold the new name even if nothing had been saved. A separate
        // GeneralSettings has to get it from the file.
        if (kept)
            QCOMPARE(GeneralSettings().ccModel(), QString("codellama:13b"));
    }

    // Crosses five pages with three answers, giving fifteen rows with names such as "general, No".
    void resetQuestion_data()
    {
        QTest::addColumn<Utils::Id>("page");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("changed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("appliesAtOnce");

        const struct
        {
            const char *name;
            Utils::Id page;
            const char *key;
            // This must differ from the default, or a refused reset could not be told from a
            // confirmed one. Its type matters as well: the token limit is held as a 64-bit
            // integer, hence qint64(-1) against a default of 50.
            QVariant changed;
            bool appliesAtOnce;
        } pages[] = {
            {"general", generalPage, "Tesselo.ccUrl", QString("http://10.0.0.2:1234"), false},
            {"code completion", completionPage, "Tesselo.ccMaxTokens", qint64(-1), false},
            {"chat assistant", chatPage, "Tesselo.caAutosave", false, false},
            {"custom prompt", promptPage, "Tesselo.customJsonTemplate", QString("{}"), false},
            // The keys are auto-applying: a confirmed reset empties them at once.
            {"provider", providerPage, "Tesselo.openRouterApiKey", QString("sk-or-1"), true},
        };
        for (const auto &p : pages) {
            // Return takes the default answer, which must be the harmless one.
            for (const char *answer : {"No", "Yes", "Return"}) {
                QTest::addRow("%s, %s", p.name, answer)
                    << p.page << p.key << p.changed << QString(answer) << p.appliesAtOnce;
            }
        }
    }

    // Puts one setting of the page off its default, presses the reset button, answers the question
    // and then looks at the setting before and after Apply. With ccMaxTokens at -1 and the answer
    // "Yes", the page shows 50 while -1 is still in effect, and Apply makes it 50. With "No" or
    // "Return" it is -1 throughout.
    void resetQuestion()
    {
        QFETCH(Utils::Id, page);
        QFETCH(QString, key);
        QFETCH(QVariant, changed);
        QFETCH(QString, answer);
        QFETCH(bool, appliesAtOnce);
        // "Return" counts as a refusal, because the default button is expected to be No.
        const bool yes = answer == "Yes";

        Utils::BaseAspect *aspect = containerOf(page)->aspect(Utils::keyFromString(key));
        QVERIFY(aspect);
        // Applied before the dialog exists, so the changed value is both what the page opens with
        // and what is in effect.
        aspect->setVariantValue(changed);
        const QVariant defaultValue = aspect->defaultVariantValue();

        OptionsDialog dialog;
        dialog.show();
        dialog.selectPage(page);
        QPushButton *reset = button(dialog.pageWidget(page), "Reset Page to Defaults");
        QVERIFY(reset);

        bool defaultIsNo = false;
        bool closedByReturn = false;
        // The handler has to be in place before reset->click(), since the modal question holds up
        // that call until it is answered. The lambda writes to the two flags by reference, and
        // they are read only after the click has returned.
        auto seen = answer == "Return" ? whenModalOpens([&](QDialog *dialog) {
            auto box = qobject_cast<QMessageBox *>(dialog);
            defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
            // Where a person's Return goes: the focused button, else the box.
            QWidget *focused = box->focusWidget();
            QTest::keyClick(focused ? focused : box, Qt::Key_Return);
            closedByReturn = !box->isVisible();
            // If Return did not close the box, it is closed here so that the click can return. The
            // test then fails at closedByReturn instead of hanging.
            if (!closedByReturn)
                box->reject();
        })
                                       : answerMessageBox(yes ? QMessageBox::Yes : QMessageBox::No);
        reset->click();
        // The title and text below mean something only if a box did open, so this is checked
        // first.
        QVERIFY(seen->found);
        if (answer == "Return") {
            QVERIFY(defaultIsNo);
            QVERIFY(closedByReturn);
        }
        QCOMPARE(seen->title, QString("Reset Settings"));
        QCOMPARE(seen->text,
                 QString("Are you sure you want to reset all settings to default values?"));

        // What the page shows.
        QCOMPARE(aspect->volatileVariantValue(), yes ? defaultValue : changed);
        // What is in effect before Apply.
        QCOMPARE(aspect->variantValue(), yes && appliesAtOnce ? defaultValue : changed);

        dialog.applyButton()->click();
        QCOMPARE(aspect->variantValue(), yes ? defaultValue : changed);
    }

    // The provider page has no row: its confirmed reset is in effect before Cancel could be
    // pressed, so the old values would not be kept.
    void confirmedResetShowsEveryDefaultAndCancelKeepsValues_data()
    {
        QTest::addColumn<Utils::Id>("page");
        QTest::newRow("code completion") << completionPage;
        QTest::newRow("chat assistant") << chatPage;
        QTest::newRow("general") << generalPage;
    }

    // Where resetQuestion follows a single setting, this one changes all stored settings of a
    // page. It confirms the reset, checks that every one of them shows its default, then cancels
    // and expects each changed value to be still in effect.
    void confirmedResetShowsEveryDefaultAndCancelKeepsValues()
    {
        QFETCH(Utils::Id, page);
        Utils::AspectContainer *container = containerOf(page);

        // Move every stored setting away from its default.
        QHash<Utils::BaseAspect *, QVariant> before;
        for (Utils::BaseAspect *aspect : container->aspects()) {
            // Aspects without a key are not stored, such as the switch for the line count, and are
            // left out of the comparison.
            if (aspect->settingsKey().isEmpty())
                continue;
            const QVariant def = aspect->defaultVariantValue();
            QVariant other;
            // Picks a replacement of the same type as the default, going by the type held in the
            // variant. A setting of a further type would fall to the string case and need a case
            // of its own.
            switch (def.metaType().id()) {
            case QMetaType::Bool:
                other = !def.toBool();
                break;
            case QMetaType::LongLong:
                // One step up stays inside the range for each integer setting of these pages, for
                // example 50 to 51 or 2048 to 2049, so clamping can't turn it back into the
                // default.
                other = QVariant::fromValue<qint64>(def.toLongLong() + 1);
                break;
            case QMetaType::Double:
                // Both replacements fit the ranges in use, the narrowest being 0 to 1. A top P of
                // 0.9 becomes 0.0, and a penalty of 0.0 becomes 0.5.
                other = def.toDouble() == 0.0 ? 0.5 : 0.0;
                break;
            default:
                other = QString(def.toString() + "-changed");
                break;
            }
            aspect->setVariantValue(other);
            // Records what the aspect reports after the change, not the value passed in, so the
            // check after Cancel compares with what was really in effect.
            before.insert(aspect, aspect->variantValue());
            // Stops the test if a setting is still at its default, where the reset would prove
            // nothing. The message names the key.
            QVERIFY2(aspect->variantValue() != def, aspect->settingsKey().constData());
        }

        OptionsDialog dialog;
        dialog.show();
        dialog.selectPage(page);
        auto seen = answerMessageBox(QMessageBox::Yes);
        button(dialog.pageWidget(page), "Reset Page to Defaults")->click();
        QVERIFY(seen->found);

        // Looks at the pending values only, since a confirmed reset on these pages waits for
        // Apply.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(it.key()->volatileVariantValue(), it.key()->defaultVariantValue());

        dialog.cancelButton()->click();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(it.key()->variantValue(), it.value());
        // After Cancel the general page keeps its changed values, enableLogging among them. The
        // logger is shared by the whole run, and loggingSwitchActsBeforeApply requires it to be
        // off when it starts.
        if (page == generalPage)
            Tesselo::Logger::instance().setLoggingEnabled(false);
    }

    // Goes through the pair in four steps: a click on the full file box with Apply, a click on the
    // line count with Cancel, a change made on the settings object without a widget, and finally
    // both switches off. Each step starts from the state the one before it applied.
    void readFullFileAndLineCountExcludeEachOther()
    {
        CodeCompletionSettings &settings = codeCompletionSettings();
        OptionsDialog dialog;
        dialog.show();
        QWidget *page = dialog.pageWidget(completionPage);
        QCheckBox *fullFile = checkBox(page, "Read Full File");
        QCheckBox *lineCount = checkBox(page, "Read Strings Before Cursor:");
        QVERIFY(fullFile && lineCount);
        QVERIFY(!fullFile->isChecked());
        QVERIFY(lineCount->isChecked());

        // Checking "Read Full File" clears the other box at once, before Apply.
        fullFile->click();
        QVERIFY(!lineCount->isChecked());
        QVERIFY(!settings.readStringsBeforeCursorToggle.volatileValue());
        QVERIFY(settings.ccReadFullFile.volatileValue());
        QVERIFY(!settings.ccReadFullFile());

        // Apply keeps the dialog open, so the same two check boxes serve for the next step.
        dialog.applyButton()->click();
        QVERIFY(settings.ccReadFullFile());
        QVERIFY(!settings.readStringsBeforeCursorToggle());

        // Checking the line count clears the full file on the page; Cancel brings back both
        // boxes as stored, not a state the user never chose.
        lineCount->click();
        QVERIFY(!fullFile->isChecked());
        QVERIFY(!settings.ccReadFullFile.volatileValue());
        dialog.cancelButton()->click();
        QVERIFY(settings.ccReadFullFile());
        QVERIFY(!settings.readStringsBeforeCursorToggle());
        {
            // The inner scope destroys this dialog before the steps below change the settings
            // again.
            OptionsDialog reopened;
            reopened.show();
            QVERIFY(checkBox(reopened.pageWidget(completionPage), "Read Full File")->isChecked());
            QVERIFY(!checkBox(reopened.pageWidget(completionPage), "Read Strings Before Cursor:")
                         ->isChecked());
        }

        // Applied, the line count holds and the full file is off.
        settings.readStringsBeforeCursorToggle.setVolatileValue(true);
        settings.apply();
        QVERIFY(!settings.ccReadFullFile());
        QVERIFY(settings.readStringsBeforeCursorToggle());

        // Unchecking changes nothing else: both may be off.
        OptionsDialog again;
        again.show();
        QWidget *page2 = again.pageWidget(completionPage);
        QCheckBox *lineCount2 = checkBox(page2, "Read Strings Before Cursor:");
        // A click toggles, so it is made only if the box is checked; on a cleared box it would do
        // the opposite.
        if (lineCount2->isChecked())
            lineCount2->click();
        QVERIFY(!checkBox(page2, "Read Full File")->isChecked());
        QVERIFY(!lineCount2->isChecked());
    }

    void dependentFieldsAreEnabledOnlyWhileTheirSwitchAllowsThem_data()
    {
        QTest::addColumn<Utils::BoolAspect *>("toggle");
        QTest::addColumn<Utils::BaseAspect *>("dependent");
        QTest::addColumn<bool>("enabledWhileOn");

        CodeCompletionSettings &cc = codeCompletionSettings();
        ChatAssistantSettings &chat = chatAssistantSettings();
        const struct
        {
            const char *name;
            Utils::BoolAspect *toggle;
            Utils::BaseAspect *dependent;
            bool enabledWhileOn;
        } rows[] = {
            {"completion top p", &cc.sampling.useTopP, &cc.sampling.topP, true},
            {"completion top k", &cc.sampling.useTopK, &cc.sampling.topK, true},
            {"completion presence penalty",
             &cc.sampling.usePresencePenalty,
             &cc.sampling.presencePenalty,
             true},
            {"completion frequency penalty",
             &cc.sampling.useFrequencyPenalty,
             &cc.sampling.frequencyPenalty,
             true},
            {"completion system prompt", &cc.ccUseSystemPrompt, &cc.ccSystemPrompt, true},
            {"lines before cursor", &cc.ccReadFullFile, &cc.ccReadStringsBeforeCursor, false},
            {"lines after cursor", &cc.ccReadFullFile, &cc.ccReadStringsAfterCursor, false},
            {"changes cache size", &cc.ccUseProjectChangesCache, &cc.ccMaxChangesCacheSize, true},
            {"chat top p", &chat.sampling.useTopP, &chat.sampling.topP, true},
            {"chat top k", &chat.sampling.useTopK, &chat.sampling.topK, true},
            {"chat presence penalty",
             &chat.sampling.usePresencePenalty,
             &chat.sampling.presencePenalty,
             true},
            {"chat frequency penalty",
             &chat.sampling.useFrequencyPenalty,
             &chat.sampling.frequencyPenalty,
             true},
            {"chat system prompt", &chat.useChatSystemPrompt, &chat.chatSystemPrompt, true},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.toggle << row.dependent << row.enabledWhileOn;
    }

    // Lays out just the switch and its dependent field in a bare widget, without the options
    // dialog. The field must follow the pending value of the switch through two clicks, then a
    // third click that is cancelled.
    void dependentFieldsAreEnabledOnlyWhileTheirSwitchAllowsThem()
    {
        QFETCH(Utils::BoolAspect *, toggle);
        QFETCH(Utils::BaseAspect *, dependent);
        QFETCH(bool, enabledWhileOn);

        QWidget page;
        Layouting::Column{*toggle, *dependent}.attachTo(&page);
        page.show();
        // The switch brings the only check box on this small page, so no text is needed to find
        // it.
        auto box = page.findChild<QCheckBox *>();
        // Number settings are edited in spin boxes, whole or fractional, and share this base
        // class. If there is none, the dependent is a system prompt with a text edit.
        QWidget *field = page.findChild<QAbstractSpinBox *>();
        if (!field)
            field = page.findChild<QTextEdit *>();
        QVERIFY(box && field);

        const auto expectEnabled = [&] {
            // For a line count row enabledWhileOn is false: with the switch off, false == false
            // gives enabled, and after a click true == false gives disabled.
            return toggle->volatileValue() == enabledWhileOn;
        };
        QCOMPARE(field->isEnabled(), expectEnabled());
        // Each edit of the switch, before Apply, and Cancel taking it back.
        box->click();
        // The aspect and its widget are checked separately, since the widget could lag behind the
        // aspect.
        QCOMPARE(dependent->isEnabled(), expectEnabled());
        QCOMPARE(field->isEnabled(), expectEnabled());
        box->click();
        QCOMPARE(field->isEnabled(), expectEnabled());
        box->click();
        // There is no Cancel button here, so the container that owns the switch is told to cancel
        // directly.
        toggle->container()->cancel();
        QCOMPARE(field->isEnabled(), expectEnabled());
        QCOMPARE(toggle->volatileValue(), toggle->value());
    }

    // The logging switch works from the pending value, unlike the other settings here: logging
    // starts with the click, while the applied value and the file stay as they were until OK.
    void loggingSwitchActsBeforeApply()
    {
        Tesselo::Logger &logger = Tesselo::Logger::instance();
        QVERIFY(!logger.isLoggingEnabled());
        OptionsDialog dialog;
        dialog.show();
        QCheckBox *logging = checkBox(dialog.pageWidget(generalPage), "Enable Logging");
        QVERIFY(logging);

        logging->click();
        QVERIFY(logger.isLoggingEnabled());
        QVERIFY(!generalSettings().enableLogging());
        QVERIFY(!file()->contains("Tesselo.enableLogging"));

        // Cancel takes the edit back, and logging with it.
        dialog.cancelButton()->click();
        QVERIFY(!logger.isLoggingEnabled());

        OptionsDialog second;
        second.show();
        checkBox(second.pageWidget(generalPage), "Enable Logging")->click();
        second.okButton()->click();
        QVERIFY(logger.isLoggingEnabled());
        QVERIFY(generalSettings().enableLogging());
        QCOMPARE(file()->value("Tesselo.enableLogging").toBool(), true);
        // Leaves both the setting and the shared logger off for whichever test runs next.
        generalSettings().enableLogging.setValue(false);
        logger.setLoggingEnabled(false);
    }

    // Provider and template names appear as text but can't be edited by typing. The fields are
    // recognised by their defaults: "Ollama" exactly for the providers, and the "Ollama Auto"
    // beginning for the templates.
    void providerAndTemplateFieldsCannotBeTypedInto()
    {
        OptionsDialog dialog;
        dialog.show();
        QWidget *page = dialog.pageWidget(generalPage);
        int readOnly = 0;
        for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
            if (edit->text() == "Ollama" || edit->text().startsWith("Ollama Auto")) {
                QVERIFY(edit->isReadOnly());
                ++readOnly;
            }
        }
        // Two providers and two templates, for completion and for chat. The count also keeps the
        // loop from passing when it matched nothing.
        QCOMPARE(readOnly, 4);
    }
};

// Supplies main(). The include below it is needed because a Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(tst_OptionsPages)

#include "tst_optionspages.moc"
