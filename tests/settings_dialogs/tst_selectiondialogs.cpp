/*
 * Plays through the dialogs behind the "Select..." and URL buttons of the general settings page
 * and checks what they offer, what a choice stores and what a cancel leaves alone. A test sets up
 * aspects, histories and often a local HTTP server, then clickAndPlay() emits a button aspect's
 * signal while a DialogDriver answers the modal dialogs from a list of steps. The steps copy what
 * a dialog showed into locals of the test, which are compared once the dialogs are gone. Settings,
 * histories and registered providers are shared by the whole process, so init() puts the first two
 * back to a known state before each run.
 */
#include "diagnostics/setupcheck.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/providersmanager.h"
#include "providers/claudeprovider.h"
#include "providers/lmstudioprovider.h"
#include "providers/modellistrequest.h"
#include "providers/ollamaprovider.h"
#include "providers/openaicompatprovider.h"
#include "providers/openrouterprovider.h"
#include "settings/buttonaspect.h"
#include "settings/generalsettings.h"
#include "settings/settingspageconstants.h"
#include "settings/trconstants.h"
#include "settingsui/configurationmanager.h"
#include "settingsui/selectiondialogs.h"
#include "settingsui/setupcheckdialog.h"
#include "support/quietoffscreen.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <coreplugin/host/optionsdialog.h>
#include <coreplugin/icore.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace Tesselo;
using namespace Tesselo::Settings;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

// A listing provider whose answer the test sets; its name sorts after the real providers.
class ScriptedListingProvider : public LLMCore::Provider
{
public:
    static inline QStringList models;
    static inline int listings = 0;
    static inline QString lastBaseUrl;

    const LLMCore::ProviderDescription &description() const override
    {
        // Built on the first call and kept for the life of the process, since the function hands
        // out a reference.
        static const LLMCore::ProviderDescription theDescription = [] {
            LLMCore::ProviderDescription description;
            description.name = "Test Listing";
            // Deliberately the same default as the Ollama provider.
            description.defaultUrl = "http://localhost:11434";
            description.completionEndpoint = "/complete";
            description.chatEndpoint = "/chat";
            description.listsModels = true;
            return description;
        }();
        return theDescription;
    }
    void prepareRequest(QJsonObject &, LLMCore::RequestType) override {}
    bool handleResponse(QNetworkReply *, QString &) override { return true; }
    void listModels(const QString &baseUrl,
                    QObject *context,
                    const std::function<void(const Models &)> &done) override
    {
        ++listings;
        lastBaseUrl = baseUrl;
        // Answers from the event loop, as a network reply would, never from inside the call. The
        // list is copied now, so a later change to models does not alter an answer under way, and
        // no answer comes once context is destroyed.
        QTimer::singleShot(0, context, [done, listed = models] { done(listed); });
    }
    QStringList validateRequest(const QJsonObject &, LLMCore::TemplateType) override { return {}; }
    QString apiKey() const override { return {}; }
    void prepareNetworkRequest(QNetworkRequest &) const override {}
};

// Plays a script against the modal dialogs as they open: each step handles one dialog, from
// inside that dialog's own event loop. A dialog nobody expected is rejected and noted, so a
// wrong turn fails the test instead of hanging it.
class DialogDriver : public QObject
{
public:
    using Step = std::function<void(QWidget *dialog)>;
    // Set on a dialog by a step that leaves it open on purpose, for dialogs opened above it.
    static constexpr char keepOpenProperty[] = "tst_keepOpen";

    // Must exist before the dialogs open: a modal exec() does not return until the dialog closes,
    // and it is the timer, running in that dialog's event loop, that gets it closed.
    explicit DialogDriver(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogDriver::poll);
        m_timer.start(10);
    }

    // An empty list alone is not enough, because the last step may have ended with a dialog still
    // on screen, or another one may have opened after it.
    bool done() const { return m_steps.isEmpty() && !QApplication::activeModalWidget(); }
    // Holds a title for each dialog handled, expected or not, in the order they came up; a dialog
    // that is handled twice appears twice.
    QStringList seenTitles;
    QStringList unexpectedTitles;

private:
    // Runs every 10 ms and gives a newly active modal dialog to the next step. With no steps left,
    // the dialog is noted as unexpected and rejected.
    void poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        // A dialog already handled is left in peace while it stays the active one. If others open
        // above it and close again, m_last has moved on to them, so the lower dialog counts as new
        // and gets another step; the options dialog test below relies on this.
        if (!dialog || (dialog == m_last && dialog->isVisible()))
            return;
        // Set before the step runs, so later ticks do not take a dialog that stays open for a new
        // one.
        m_last = dialog;
        seenTitles << dialog->windowTitle();
        if (m_steps.isEmpty()) {
            unexpectedTitles << dialog->windowTitle();
            if (auto *qdialog = qobject_cast<QDialog *>(dialog))
                qdialog->reject();
            return;
        }
        // The step leaves the list before it is called, so it is used up even if it stops half-way
        // at a failed QVERIFY.
        m_steps.takeFirst()(dialog);
        // A step that failed half-way leaves its dialog open; close it so the test ends.
        if (dialog->isVisible() && !dialog->property(keepOpenProperty).toBool()) {
            unexpectedTitles << "left open: " + dialog->windowTitle();
            if (auto *qdialog = qobject_cast<QDialog *>(dialog))
                qdialog->reject();
        }
    }

    QList<Step> m_steps;
    // A QPointer turns null when the dialog is destroyed, so a new dialog that happens to get the
    // same address is not mistaken for the old one.
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// Compares the whole text, including an ampersand that marks a shortcut, and gives null when no
// button matches. The first match wins where several buttons share a text.
QPushButton *buttonNamed(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The texts of the push buttons in the order they sit in the dialog, left to right.
QStringList buttonTexts(QWidget *dialog)
{
    QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    // The buttons may sit in different parent widgets, so their own x() values cannot be compared;
    // mapping to the window gives them a common origin.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    QStringList texts;
    for (QPushButton *button : buttons)
        texts << button->text();
    return texts;
}

// An Ollama model list out of alphabetical order, so that an order of our own would show.
void listThreeModels(TestModelServer &server)
{
    server.setRoute("/api/tags",
                    ScriptedReply::json(200,
                                        R"({"models":[{"name":"zeta:1b"},{"name":"alpha:7b"},)"
                                        R"({"name":"mid:3b"}]})"));
}

// The texts come in the order findChildren() meets the labels, hidden and empty ones included.
// Tests that compare the whole list therefore also fail when a label is added.
QStringList labelTexts(QWidget *dialog)
{
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// A server that is down: the port of a server that has gone away refuses connections.
QString refusingUrl()
{
    // The URL is taken while the server still exists; its destructor then runs at the end of this
    // function, before the caller uses the URL.
    TestModelServer gone;
    return gone.baseUrl();
}

// The setup check is not modal, so DialogDriver never sees it and it has to be searched for among
// the top-level widgets. Only a visible one counts; one that is closed but not yet deleted does
// not.
SetupCheckDialog *findCheckDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto dialog = qobject_cast<SetupCheckDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QStringList comboItems(QComboBox *comboBox)
{
    QStringList items;
    for (int i = 0; i < comboBox->count(); ++i)
        items << comboBox->itemText(i);
    return items;
}

// What a dialog offered, captured while it was open.
struct Offer
{
    QString title;
    // The label text of a list dialog; for an entry dialog, the texts of its labels joined with
    // "|", which is why those tests look for a part of it only.
    QString label;
    QStringList items;
    // Read before a step changes anything, so it is what the dialog had preselected.
    QString current;
    bool editable = false;
};

// Picks `choice` in a provider, template or model list and presses OK, or Cancel when the
// choice is empty.
DialogDriver::Step pickFromList(Offer &offer, const QString &choice)
{
    // The step runs later, from the driver's timer, so choice is copied, while offer is a
    // reference and must outlive the driver. A failed QVERIFY in here leaves only the lambda; the
    // driver then finds the dialog still open, notes it and rejects it.
    return [&offer, choice](QWidget *widget) {
        auto *dialog = qobject_cast<QInputDialog *>(widget);
        QVERIFY(dialog);
        auto *comboBox = dialog->findChild<QComboBox *>();
        QVERIFY(comboBox);
        offer = {dialog->windowTitle(),
                 dialog->labelText(),
                 comboItems(comboBox),
                 comboBox->currentText(),
                 comboBox->isEditable()};
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        if (choice.isEmpty()) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        // findText() gives -1 for a text that is not listed, which clears the selection rather
        // than picking a neighbour, so a wrong choice in a test shows up in the value stored.
        comboBox->setCurrentIndex(comboBox->findText(choice));
        buttons->button(QDialogButtonBox::Ok)->click();
    };
}

// Types into an entry dialog ("Model Selection" or "URL Selection") and presses OK; a blank
// entry must leave the dialog open, which `blankKeptOpen` records before Cancel is pressed.
DialogDriver::Step typeEntry(Offer &offer, const QString &typed, bool *blankKeptOpen = nullptr)
{
    return [&offer, typed, blankKeptOpen](QWidget *dialog) {
        auto *comboBox = dialog->findChild<QComboBox *>();
        QVERIFY(comboBox);
        // Recorded before typing, so that current is the text the dialog opened with and not the
        // one typed below.
        offer = {dialog->windowTitle(),
                 labelTexts(dialog).join("|"),
                 comboItems(comboBox),
                 comboBox->currentText(),
                 comboBox->isEditable()};
        // Only an editable combo box has a line edit; for a fixed one this pointer is null.
        QVERIFY(comboBox->lineEdit());
        comboBox->lineEdit()->setText(typed);
        QPushButton *ok = buttonNamed(dialog, "OK");
        QPushButton *cancel = buttonNamed(dialog, "Cancel");
        QVERIFY(ok && cancel);
        ok->click();
        // The pointer is given only for blank input. For other input OK is expected to have closed
        // the dialog, so Cancel is not pressed, and a dialog still open is reported by the driver.
        if (blankKeptOpen) {
            *blankKeptOpen = dialog->isVisible();
            cancel->click();
        }
    };
}

// What the question after a provider choice said, and how it was answered.
struct Question
{
    QString title;
    QString text;
    QString informativeText;
    // The button that Return would press, as an enum value and not a widget, so it can be compared
    // after the box is gone.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the question after a provider choice with the button, or with Return when it is
// NoButton: what the default button does.
DialogDriver::Step answerQuestion(Question &question, QMessageBox::StandardButton button)
{
    return [&question, button](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box);
        // Copied before the answer, because answering closes the box.
        question = {box->windowTitle(),
                    box->text(),
                    box->informativeText(),
                    box->standardButton(box->defaultButton())};
        // NoButton serves as the mark for Return here, as it names no button that a box could
        // show. The key goes to the box itself, which leaves the choice of button to its default.
        if (button == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->button(button)->click();
    };
}

// Presses Return in the list or entry dialog, as it opened.
DialogDriver::Step pressReturn(Offer &offer)
{
    // Changes nothing before the key press. Return goes to the combo box rather than to a button,
    // so the dialog has to turn it into its default action by itself.
    return [&offer](QWidget *dialog) {
        auto *comboBox = dialog->findChild<QComboBox *>();
        QVERIFY(comboBox);
        offer = {dialog->windowTitle(),
                 labelTexts(dialog).join("|"),
                 comboItems(comboBox),
                 comboBox->currentText(),
                 comboBox->isEditable()};
        QTest::keyClick(comboBox, Qt::Key_Return);
    };
}

// Fills both lists before the click, since the click may close the dialog. Other steps also call
// the result directly, after checks of their own.
DialogDriver::Step pressButton(QStringList &labels, QStringList &buttons, const QString &text)
{
    return [&labels, &buttons, text](QWidget *dialog) {
        labels = labelTexts(dialog);
        buttons = buttonTexts(dialog);
        QPushButton *button = buttonNamed(dialog, text);
        QVERIFY(button);
        button->click();
    };
}

// What the settings file on disk holds for an aspect; a value equal to the default is not
// written, so absence reads as the default.
QString storedValue(const Utils::StringAspect &aspect)
{
    // Brings values that are still held in memory to the file before a second QSettings object
    // opens it by name.
    Core::ICore::settings()->sync();
    QSettings store(Core::ICore::settings()->fileName(), QSettings::IniFormat);
    // Because of the fallback, a stored default and a missing key look the same here. A test that
    // wants proof of writing has to use a value other than the default.
    return store.value(Utils::stringFromKey(aspect.settingsKey()), aspect.defaultValue())
        .toString();
}

// Writes under the same "CompleterHistory/" prefix that history() reads, so the two helpers must
// change together. An empty list clears the history.
void setHistory(const QString &historyKey, const QStringList &entries)
{
    Core::ICore::settings()->setValue(Utils::keyFromString("CompleterHistory/" + historyKey),
                                      entries);
}

// The entry used last is expected at index 0, and a missing key gives an empty list. Tests read
// the front with value(0), which yields an empty string instead of failing on an empty list.
QStringList history(const QString &historyKey)
{
    return Core::ICore::settings()
        ->value(Utils::keyFromString("CompleterHistory/" + historyKey))
        .toStringList();
}

// Looks a button up by name, so that data rows can carry plain strings. The name must be in the
// table: value() gives a null pointer for another one, and it is dereferenced here.
ButtonAspect &buttonFor(const QString &name)
{
    auto &s = generalSettings();
    const QHash<QString, ButtonAspect *> buttons{{"ccSelectProvider", &s.ccSelectProvider},
                                                 {"caSelectProvider", &s.caSelectProvider},
                                                 {"ccSelectModel", &s.ccSelectModel},
                                                 {"caSelectModel", &s.caSelectModel},
                                                 {"ccSelectTemplate", &s.ccSelectTemplate},
                                                 {"caSelectTemplate", &s.caSelectTemplate},
                                                 {"ccSetUrl", &s.ccSetUrl},
                                                 {"caSetUrl", &s.caSetUrl}};
    return *buttons.value(name);
}

// The same kind of lookup for the string aspects, with the same condition on the name. The regular
// naming lets tests put names together: side "cc" and "Url" give "ccUrl".
Utils::StringAspect &aspectFor(const QString &name)
{
    auto &s = generalSettings();
    const QHash<QString, Utils::StringAspect *> aspects{{"ccProvider", &s.ccProvider},
                                                        {"caProvider", &s.caProvider},
                                                        {"ccModel", &s.ccModel},
                                                        {"caModel", &s.caModel},
                                                        {"ccTemplate", &s.ccTemplate},
                                                        {"caTemplate", &s.caTemplate},
                                                        {"ccUrl", &s.ccUrl},
                                                        {"caUrl", &s.caUrl}};
    return *aspects.value(name);
}

// Must list the same names as the table in aspectFor(). init() resets by this list and
// currentValues() compares by it, so a name missing here would carry its value into the next test
// and its changes would go unseen.
const QStringList allStringAspects{
    "ccProvider", "caProvider", "ccModel", "caModel", "ccTemplate", "caTemplate", "ccUrl", "caUrl"};

// Takes the values in effect, not the pending ones, so a setVolatileValue() by the test does not
// show up in a snapshot. Two snapshots compare in one step, which also catches a change to an
// aspect the test did not have in mind.
QHash<QString, QString> currentValues()
{
    QHash<QString, QString> values;
    for (const QString &name : allStringAspects)
        values.insert(name, aspectFor(name).value());
    return values;
}

} // namespace

class tst_SelectionDialogs : public QObject
{
    Q_OBJECT

private:
    // Clicks a button as the page would and plays the dialogs that follow.
    void clickAndPlay(const QString &button, QList<DialogDriver::Step> steps)
    {
        // The driver comes first because emitting the signal may already run dialogs in event
        // loops of their own. Waiting for done() covers dialogs that open only after the signal
        // has returned.
        DialogDriver driver(std::move(steps));
        emit buttonFor(button).clicked();
        QTRY_VERIFY_WITH_TIMEOUT(driver.done(), 10000);
        // Copied because the driver ends with this function. If the wait above fails, the function
        // returns early and the titles of the previous play remain.
        seenTitles = driver.seenTitles;
        // A failed check here returns from this helper only: the failure is recorded, but the
        // calling test goes on to its own checks.
        QCOMPARE(driver.unexpectedTitles, QStringList{});
    }

    // Titles from the latest clickAndPlay(); a test that plays twice has to check them in between.
    QStringList seenTitles;

private slots:
    // Runs once, before the data functions. Two of those ask the managers for provider or template
    // names while building their rows, so registration cannot wait for the tests themselves.
    void initTestCase()
    {
        TestSupport::hideOffscreenPlatformNoise();

        auto *providers = LLMCore::ProvidersManager::instance();
        providers->registerProvider<Providers::OllamaProvider>();
        providers->registerProvider<Providers::LMStudioProvider>();
        providers->registerProvider<Providers::OpenAICompatProvider>();
        providers->registerProvider<Providers::OpenRouterProvider>();
        providers->registerProvider<Providers::ClaudeProvider>();
        providers->registerProvider<ScriptedListingProvider>();
        Templates::registerTemplates();
        ConfigurationManager::instance().init();
    }

    // Qt Test calls this before each data row as well as before each plain test, so rows do not
    // see each other's choices.
    void init()
    {
        // Every test starts from the defaults, with nothing pending.
        for (const QString &name : allStringAspects) {
            Utils::StringAspect &aspect = aspectFor(name);
            // setValue() also replaces a pending value that an earlier test left through
            // setVolatileValue().
            aspect.setValue(aspect.defaultValue());
        }
        // Brings the store in line too; otherwise storedValue() could find what the previous test
        // had saved.
        generalSettings().writeSettings();
        for (const char *history : {"Tesselo.ccModelHistory",
                                    "Tesselo.caModelHistory",
                                    "Tesselo.ccUrlHistory",
                                    "Tesselo.caUrlHistory"})
            setHistory(QString::fromLatin1(history), {});
        ScriptedListingProvider::models.clear();
        ScriptedListingProvider::listings = 0;
    }

    void listsAreOfferedAndTheChoiceIsStored_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("choice");

        // The names in alphabetical order, which the dialog has to keep whatever the order of
        // registration.
        const QStringList providers{
            "Claude", "LM Studio", "Ollama", "OpenAI Compatible", "OpenRouter", "Test Listing"};
        QTest::newRow("completion provider") << "ccSelectProvider"
                                             << "ccProvider"
                                             << "Select LLM Provider"
                                             << "Providers:" << providers << "Claude";
        QTest::newRow("chat provider") << "caSelectProvider"
                                       << "caProvider"
                                       << "Select LLM Provider"
                                       << "Providers:" << providers << "OpenRouter";
        // An empty choice makes the step press Cancel, so the target is expected to stay as it
        // was.
        QTest::newRow("completion provider, cancelled") << "ccSelectProvider"
                                                        << "ccProvider"
                                                        << "Select LLM Provider"
                                                        << "Providers:" << providers << "";
        QTest::newRow("completion template: every template")
            << "ccSelectTemplate"
            << "ccTemplate"
            << "Select Template"
            << "Templates:" << LLMCore::PromptTemplateManager::instance()->fimTemplatesNames()
            << "Qwen FIM";
        // Written out by hand, not asked of the manager, so that a completion template slipping
        // into the chat list is caught, such as the "Qwen FIM" picked in the row above.
        QTest::newRow("chat template: chat templates only") << "caSelectTemplate"
                                                            << "caTemplate"
                                                            << "Select Template"
                                                            << "Templates:"
                                                            << QStringList{"Alpaca",
                                                                           "Basic Chat",
                                                                           "ChatML",
                                                                           "Claude Chat",
                                                                           "Claude Code Completion",
                                                                           "Llama 2",
                                                                           "Llama 3",
                                                                           "Ollama Auto Chat"}
                                                            << "Llama 3";
    }

    void listsAreOfferedAndTheChoiceIsStored()
    {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QStringList, items);
        QFETCH(QString, choice);

        // Taken before the click, with the target alone replaced. For the row "completion
        // provider" this means ccProvider becomes "Claude" and the other seven values stay.
        QHash<QString, QString> expected = currentValues();
        if (!choice.isEmpty())
            expected[target] = choice;

        Offer offer;
        Question question;
        // A cancelled provider list ends the play after one step; if a question followed all the
        // same, the driver would report it as unexpected.
        QList<DialogDriver::Step> steps{pickFromList(offer, choice)};
        // Another provider brings the question about its defaults; No keeps them out of this.
        if (target.endsWith("Provider") && !choice.isEmpty())
            steps << answerQuestion(question, QMessageBox::No);
        clickAndPlay(button, steps);

        QCOMPARE(offer.title, title);
        QCOMPARE(offer.label, label);
        QCOMPARE(offer.items, items);
        // The value in use is preselected, not the first entry.
        QCOMPARE(offer.current, aspectFor(target).defaultValue());
        QVERIFY(!offer.editable);
        // Only the target changes, and it is in the settings store at once.
        QCOMPARE(currentValues(), expected);
        QCOMPARE(storedValue(aspectFor(target)), expected.value(target));
    }

    void modelsAreListedFromTheServerInItsOrder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("providerAspect");
        QTest::addColumn<QString>("urlAspect");
        QTest::addColumn<QString>("target");
        QTest::newRow("completion") << "ccSelectModel"
                                    << "ccProvider"
                                    << "ccUrl"
                                    << "ccModel";
        QTest::newRow("chat") << "caSelectModel"
                              << "caProvider"
                              << "caUrl"
                              << "caModel";
    }

    void modelsAreListedFromTheServerInItsOrder()
    {
        QFETCH(QString, button);
        QFETCH(QString, providerAspect);
        QFETCH(QString, urlAspect);
        QFETCH(QString, target);

        TestModelServer server;
        QVERIFY(server.isListening());
        listThreeModels(server);

        // Pending values count: the provider and URL just chosen or typed on the page.
        aspectFor(providerAspect).setValue("Claude");
        // The value in effect says "Claude" while the pending one says "Ollama". A request for
        // /api/tags on the test server shows that the pending pair was used.
        aspectFor(providerAspect).setVolatileValue("Ollama");
        aspectFor(urlAspect).setVolatileValue(server.baseUrl());

        Offer offer;
        clickAndPlay(button, {pickFromList(offer, "mid:3b")});

        // One click asks the server once; a second request would mean that the list is fetched
        // again on the way to the dialog.
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.lastRequest().pathOnly(), QByteArray("/api/tags"));
        QCOMPARE(offer.title, QString("Select LLM Model"));
        QCOMPARE(offer.label, QString("Models:"));
        // The order of the server's JSON. Sorted by name, the list would read alpha:7b, mid:3b,
        // zeta:1b.
        QCOMPARE(offer.items, (QStringList{"zeta:1b", "alpha:7b", "mid:3b"}));
        QCOMPARE(aspectFor(target).value(), QString("mid:3b"));
        QCOMPARE(storedValue(aspectFor(target)), QString("mid:3b"));
        // A model picked from the list is one used before, like one typed into the field.
        QCOMPARE(history("Tesselo." + target + "History"), QStringList{"mid:3b"});
    }

    void connectionErrorLeadsOn_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("followingTitles");
        QTest::addColumn<QStringList>("followingItems");

        QTest::newRow("select provider") << "ccSelectModel"
                                         << "Select Provider" << QStringList{"Select LLM Provider"}
                                         << LLMCore::ProvidersManager::instance()->providersNames();
        // The six providers yield four different URLs, followed by the chat history. The
        // completion history is filled as well and must not appear here.
        QTest::newRow("select url") << "caSelectModel"
                                    << "Select URL" << QStringList{"URL Selection"}
                                    << QStringList{"https://api.anthropic.com",
                                                   "http://localhost:1234",
                                                   "http://localhost:11434",
                                                   "https://openrouter.ai/api",
                                                   "http://chat-url-history"};
        QTest::newRow("enter model manually: the completion model history")
            << "ccSelectModel"
            << "Enter Model Manually" << QStringList{"Model Selection"}
            << QStringList{"cc-model-history"};
        QTest::newRow("enter model manually: the chat model history")
            << "caSelectModel"
            << "Enter Model Manually" << QStringList{"Model Selection"}
            << QStringList{"ca-model-history"};
        // No titles and no items: after Close, the play has to end with the error dialog.
        QTest::newRow("close") << "caSelectModel"
                               << "Close" << QStringList{} << QStringList{};
    }

    void connectionErrorLeadsOn()
    {
        QFETCH(QString, button);
        QFETCH(QString, choice);
        QFETCH(QStringList, followingTitles);
        QFETCH(QStringList, followingItems);

        // The four histories hold different entries, so a dialog that reads the wrong side's
        // history, or the wrong kind, gives a list that does not match.
        setHistory("Tesselo.ccModelHistory", {"cc-model-history"});
        setHistory("Tesselo.caModelHistory", {"ca-model-history"});
        setHistory("Tesselo.ccUrlHistory", {"http://completion-url-history"});
        setHistory("Tesselo.caUrlHistory", {"http://chat-url-history"});

        const QString downUrl = refusingUrl();
        // The button's prefix decides which side's provider and URL are made pending; the other
        // side keeps its defaults.
        const bool completion = button.startsWith("cc");
        aspectFor(completion ? "ccProvider" : "caProvider").setVolatileValue("Ollama");
        aspectFor(completion ? "ccUrl" : "caUrl").setVolatileValue(downUrl);
        // The pending provider and URL are not part of this snapshot. The comparison at the end
        // shows that following a way on and then cancelling puts nothing into effect.
        const QHash<QString, QString> before = currentValues();

        QStringList labels;
        QStringList buttons;
        QList<DialogDriver::Step> steps{pressButton(labels, buttons, choice)};
        Offer following;
        if (!followingTitles.isEmpty()) {
            // Whatever comes next is cancelled: only that it opened matters here.
            steps << [&following](QWidget *dialog) {
                following.title = dialog->windowTitle();
                if (auto *comboBox = dialog->findChild<QComboBox *>())
                    following.items = comboItems(comboBox);
                if (auto *input = qobject_cast<QInputDialog *>(dialog))
                    input->reject();
                else
                    buttonNamed(dialog, "Cancel")->click();
            };
        }
        clickAndPlay(button, steps);

        // The whole sequence is compared, so a dialog too many fails here just as a missing one
        // does.
        QCOMPARE(seenTitles, QStringList{"Connection Error"} + followingTitles);
        // Under its two lines, what the listing met.
        QCOMPARE(labels,
                 (QStringList{QString::fromUtf8(TrConstants::NO_MODELS_FOUND),
                              QString::fromUtf8(TrConstants::CHECK_CONNECTION),
                              "URL tried: " + downUrl + "/api/tags",
                              "Why it failed: connection refused"}));
        QCOMPARE(
            buttons,
            (QStringList{
                "Select Provider", "Select URL", "Enter Model Manually", "Check Setup", "Close"}));
        // For Close nothing was captured, so the untouched empty list meets the empty list of that
        // row.
        QCOMPARE(following.items, followingItems);
        QCOMPARE(currentValues(), before);
    }

    // The URL aspect stands for one that is not a model. The three ways on that lead to another
    // choice are left out then, while Check Setup and Close remain.
    void connectionErrorForAnotherAspectOffersOnlyCheckSetupAndClose()
    {
        QStringList labels;
        QStringList buttons;
        // Built by hand because the dialog is opened by a direct call and not through a button
        // aspect that clickAndPlay() could emit.
        DialogDriver driver({pressButton(labels, buttons, "Close")});
        showModelsNotFoundDialog(generalSettings().ccUrl);
        QTRY_VERIFY_WITH_TIMEOUT(driver.done(), 10000);
        QCOMPARE(driver.unexpectedTitles, QStringList{});
        QCOMPARE(driver.seenTitles, QStringList{"Connection Error"});
        QCOMPARE(buttons, (QStringList{"Check Setup", "Close"}));
    }

    void connectionErrorSaysWhatTheListingMet_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("key refused, JSON message")
            << "401"
            << "Why it failed: HTTP 401 Unauthorized: invalid API key";
        QTest::newRow("server error, text body")
            << "500"
            << "Why it failed: HTTP 500 Internal Server Error: boom";
        // The server's words are shown as they came, never as markup.
        QTest::newRow("server error, markup body")
            << "500 markup"
            << "Why it failed: HTTP 500 Internal Server Error: <b>boom</b>";
        // The 300 ms in the text is the timeout that the test sets below; the two have to change
        // together.
        QTest::newRow("server never answering") << "never"
                                                << "Why it failed: no complete reply within 300 ms";
        QTest::newRow("reply not JSON") << "not json"
                                        << "Why it failed: the reply is not JSON";
    }

    void connectionErrorSaysWhatTheListingMet()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        TestModelServer server;
        QVERIFY(server.isListening());
        if (how == "401")
            server.setRoute("/api/tags",
                            ScriptedReply::json(401, R"({"error":"invalid API key"})"));
        else if (how == "500")
            server.setRoute("/api/tags", ScriptedReply::text(500, "boom"));
        else if (how == "500 markup")
            server.setRoute("/api/tags", ScriptedReply::text(500, "<b>boom</b>", "text/html"));
        else if (how == "never")
            server.setRoute("/api/tags", ScriptedReply::never());
        else
            server.setRoute("/api/tags", ScriptedReply::text(200, "hello"));
        // Keeps the row with the silent server short. It has to be set before the click that
        // starts the request.
        Providers::ModelListRequest::setTimeoutMs(300);
        // The guard also runs when a failed QCOMPARE returns early, so the 300 ms limit does not
        // outlast this test.
        const auto restoreTimeout
            = qScopeGuard([] { Providers::ModelListRequest::setTimeoutMs(0); });
        aspectFor("ccProvider").setVolatileValue("Ollama");
        aspectFor("ccUrl").setVolatileValue(server.baseUrl());

        QStringList labels;
        QStringList buttons;
        // Stays true if no label matches the prefixes below, so it means something only together
        // with the exact comparison of the labels further down.
        bool plainText = true;
        // The text format can only be read while the dialog is open, so this step looks at the
        // labels first and then hands over to the usual pressButton() step.
        clickAndPlay("ccSelectModel", {[&](QWidget *dialog) {
                         for (QLabel *label : dialog->findChildren<QLabel *>()) {
                             if (label->text().startsWith("URL tried")
                                 || label->text().startsWith("Why it failed"))
                                 plainText = plainText && label->textFormat() == Qt::PlainText;
                         }
                         pressButton(labels, buttons, "Close")(dialog);
                     }});

        QCOMPARE(seenTitles, QStringList{"Connection Error"});
        QCOMPARE(labels.mid(0, 2),
                 (QStringList{QString::fromUtf8(TrConstants::NO_MODELS_FOUND),
                              QString::fromUtf8(TrConstants::CHECK_CONNECTION)}));
        // mid(2) takes everything after the two fixed lines, so there must be exactly two more
        // labels: the URL and the reason.
        QCOMPARE(labels.mid(2),
                 (QStringList{"URL tried: " + server.baseUrl() + "/api/tags", reason}));
        QVERIFY(plainText);
    }

    void connectionErrorOpensTheCheckForItsPartOnceClosed_data()
    {
        QTest::addColumn<QString>("button");
        // The enum travels through the table as an int, and the test casts check->targets() in the
        // same way to compare them.
        QTest::addColumn<int>("targets");
        QTest::newRow("completion model")
            << "ccSelectModel" << int(Diagnostics::SetupCheck::Targets::CompletionOnly);
        QTest::newRow("chat model")
            << "caSelectModel" << int(Diagnostics::SetupCheck::Targets::ChatOnly);
    }

    void connectionErrorOpensTheCheckForItsPartOnceClosed()
    {
        QFETCH(QString, button);
        QFETCH(int, targets);
        const QString downUrl = refusingUrl();
        const bool completion = button.startsWith("cc");
        aspectFor(completion ? "ccProvider" : "caProvider").setVolatileValue("Ollama");
        aspectFor(completion ? "ccUrl" : "caUrl").setVolatileValue(downUrl);

        QStringList labels;
        QStringList buttons;
        bool checkOpenWhileErrorShown = false;
        clickAndPlay(button, {[&](QWidget *dialog) {
                         // Looked up before the button is pressed. A check found at this point
                         // would be standing behind a modal dialog that blocks its input.
                         checkOpenWhileErrorShown = findCheckDialog() != nullptr;
                         // Active, as when the user clicks in it: the check must not take the
                         // closing dialog for its parent and go with it.
                         dialog->activateWindow();
                         QVERIFY(QTest::qWaitForWindowActive(dialog));
                         pressButton(labels, buttons, "Check Setup")(dialog);
                     }});

        QVERIFY(!checkOpenWhileErrorShown);
        // A QPointer, because the dialog is expected to delete itself: after close() the last
        // check waits for this pointer to turn null.
        QPointer<SetupCheckDialog> check;
        // The assignment sits inside the retried condition, so the search is repeated until the
        // dialog turns up; it need not be there when clickAndPlay() returns.
        QTRY_VERIFY((check = findCheckDialog()));
        // Opened after the modal dialog closed, so it takes input; itself it blocks nothing.
        QVERIFY(check->isVisible());
        QVERIFY(!check->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(int(check->targets()), targets);
        check->close();
        QTRY_VERIFY(!check);
    }

    // A server that answers but lists nothing (a proxy, a server that loads models on demand)
    // is no connection error: the model is typed, starting from the one in use.
    void aServerListingNoModelsTakesOneTypedByHand()
    {
        TestModelServer server;
        QVERIFY(server.isListening());
        // Status 200 with an empty array: the request succeeds and only the list is empty, unlike
        // in the connection error tests.
        server.setRoute("/api/tags", ScriptedReply::json(200, R"({"models":[]})"));
        setHistory("Tesselo.caModelHistory", {"used-a"});
        // A model that is not in the history, so the dialog can only know it from the aspect. It
        // must be shown as the current text without being added to the items.
        aspectFor("caModel").setValue("in-use:7b");
        aspectFor("caProvider").setVolatileValue("Ollama");
        aspectFor("caUrl").setVolatileValue(server.baseUrl());

        Offer offer;
        clickAndPlay("caSelectModel", {typeEntry(offer, "typed:3b")});

        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(seenTitles, QStringList{"Model Selection"});
        QVERIFY2(offer.label.startsWith("The server answered, but lists no models."),
                 qPrintable(offer.label));
        QCOMPARE(offer.items, QStringList{"used-a"});
        QCOMPARE(offer.current, QString("in-use:7b"));
        QCOMPARE(aspectFor("caModel").value(), QString("typed:3b"));
        QCOMPARE(storedValue(aspectFor("caModel")), QString("typed:3b"));
    }

    // One Return in any "Select..." dialog keeps what is stored: the value in use is what the
    // dialog opens with, listed or typed.
    void returnKeepsTheStoredValue_data()
    {
        // The values are chosen so that preselecting the first entry would be noticed: Return
        // would then store "Claude" for a provider, or "zeta:1b" for the listed model.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("title");

        QTest::newRow("completion provider") << "ccSelectProvider"
                                             << "ccProvider"
                                             << "OpenRouter"
                                             << "Select LLM Provider";
        QTest::newRow("chat provider") << "caSelectProvider"
                                       << "caProvider"
                                       << "LM Studio"
                                       << "Select LLM Provider";
        QTest::newRow("completion template") << "ccSelectTemplate"
                                             << "ccTemplate"
                                             << "Qwen FIM"
                                             << "Select Template";
        QTest::newRow("chat template") << "caSelectTemplate"
                                       << "caTemplate"
                                       << "Llama 3"
                                       << "Select Template";
        QTest::newRow("listed model") << "ccSelectModel"
                                      << "ccModel"
                                      << "mid:3b"
                                      << "Select LLM Model";
        // Neither in the history of two entries nor offered by a server, so it has to be shown as
        // free text in the entry dialog.
        QTest::newRow("typed model, not in the history") << "caSelectModel"
                                                         << "caModel"
                                                         << "my-own:1b"
                                                         << "Model Selection";
        QTest::newRow("url, not a default nor in the history") << "ccSetUrl"
                                                               << "ccUrl"
                                                               << "http://10.1.2.3:5000"
                                                               << "URL Selection";
        QTest::newRow("chat url, a default") << "caSetUrl"
                                             << "caUrl"
                                             << "http://localhost:1234"
                                             << "URL Selection";
    }

    void returnKeepsTheStoredValue()
    {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, current);
        QFETCH(QString, title);

        TestModelServer server;
        QVERIFY(server.isListening());
        // Only the row "listed model" asks this server; the others run with it idle, so that one
        // test body fits them.
        listThreeModels(server);
        aspectFor("ccUrl").setValue(server.baseUrl());
        // Listing for completion, manual entry for chat.
        aspectFor("caProvider").setValue("OpenAI Compatible");
        setHistory("Tesselo.caModelHistory", {"used-a", "used-b"});
        setHistory("Tesselo.ccUrlHistory", {"http://used:1"});
        // Comes after the general setup on purpose, since a row may aim at an aspect set just
        // above: for "chat provider", "LM Studio" replaces "OpenAI Compatible", and for the
        // completion URL row the server's address is replaced.
        aspectFor(target).setValue(current);
        // Saved before the dialog opens, so that the store holds the current value and the last
        // check can tell whether Return altered it.
        generalSettings().writeSettings();
        const QHash<QString, QString> before = currentValues();

        Offer offer;
        clickAndPlay(button, {pressReturn(offer)});

        QCOMPARE(seenTitles, QStringList{title});
        QCOMPARE(offer.current, current);
        QCOMPARE(currentValues(), before);
        QCOMPARE(storedValue(aspectFor(target)), current);
    }

    // A new provider comes with its own URL and template: one question offers both, and Return
    // takes them.
    void choosingAProviderOffersItsDefaultsInOneQuestion_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("provider");
        // Held as an int and cast back to the button type when the step is made.
        QTest::addColumn<int>("answer"); // NoButton: Return
        QTest::addColumn<QString>("suitedTemplate");

        QTest::newRow("completion, Return takes them")
            << "cc"
            << "OpenRouter" << int(QMessageBox::NoButton) << "Basic Chat";
        QTest::newRow("completion, Claude")
            << "cc"
            << "Claude" << int(QMessageBox::Yes) << "Claude Code Completion";
        QTest::newRow("chat, Claude") << "ca"
                                      << "Claude" << int(QMessageBox::Yes) << "Claude Chat";
        // The template in this row is the one the question offers, not the one in effect
        // afterwards, as No turns it down.
        QTest::newRow("chat, No keeps URL and template")
            << "ca"
            << "LM Studio" << int(QMessageBox::No) << "Basic Chat";
    }

    void choosingAProviderOffersItsDefaultsInOneQuestion()
    {
        QFETCH(QString, side);
        QFETCH(QString, provider);
        QFETCH(int, answer);
        QFETCH(QString, suitedTemplate);

        // Asked of the provider and not written into the rows, so the test follows a change of the
        // provider's default URL.
        const QString defaultUrl
            = LLMCore::ProvidersManager::instance()->getProviderByName(provider)->url();
        Utils::StringAspect &url = aspectFor(side + "Url");
        Utils::StringAspect &promptTemplate = aspectFor(side + "Template");
        // Copied as strings before the play: url and promptTemplate are references and show the
        // new values afterwards.
        const QString urlBefore = url.value();
        const QString templateBefore = promptTemplate.value();

        Offer offer;
        Question question;
        // Button names follow the side as well: "cc" gives "ccSelectProvider".
        clickAndPlay(side + "SelectProvider",
                     {pickFromList(offer, provider),
                      answerQuestion(question, QMessageBox::StandardButton(answer))});

        QCOMPARE(seenTitles, (QStringList{"Select LLM Provider", "Provider Changed"}));
        QCOMPARE(question.defaultButton, QMessageBox::Yes);
        // Both are named: what Yes would set, and what No keeps.
        QVERIFY2(question.text.contains(defaultUrl), qPrintable(question.text));
        // The quotes belong to the expected text, so a longer template name that merely contains
        // this one does not match.
        QVERIFY2(question.text.contains('"' + suitedTemplate + '"'), qPrintable(question.text));
        QVERIFY2(question.informativeText.contains(urlBefore),
                 qPrintable(question.informativeText));
        QVERIFY2(question.informativeText.contains('"' + templateBefore + '"'),
                 qPrintable(question.informativeText));
        QCOMPARE(aspectFor(side + "Provider").value(), provider);
        // Anything but No counts as taken, so the row with NoButton, which presses Return, expects
        // the same result as Yes.
        const bool taken = answer != QMessageBox::No;
        QCOMPARE(url.value(), taken ? defaultUrl : urlBefore);
        QCOMPARE(promptTemplate.value(), taken ? suitedTemplate : templateBefore);
        // Compared with the value in effect, whichever that is, so memory and store must agree
        // after Yes and after No.
        QCOMPARE(storedValue(url), url.value());
        QCOMPARE(storedValue(promptTemplate), promptTemplate.value());
        // The template offered is one the setup check finds suits the provider.
        auto *chosen = LLMCore::ProvidersManager::instance()->getProviderByName(provider);
        // The completion lookup serves both sides, as the completion list offers every template,
        // chat templates included.
        auto *suited
            = LLMCore::PromptTemplateManager::instance()->getFimTemplateByName(suitedTemplate);
        QVERIFY(chosen && suited);
        QVERIFY(Diagnostics::templateSuits(*chosen,
                                           *suited,
                                           side == "cc" ? LLMCore::RequestType::CodeCompletion
                                                        : LLMCore::RequestType::Chat));
    }

    void noQuestionWhenTheProviderKeepsOrItsDefaultsAreInUse()
    {
        // The same provider again: nothing changed, nothing to ask.
        Offer offer;
        // A single step is given in both plays. If the question came up, the driver would find no
        // step for it and report its title as unexpected.
        clickAndPlay("ccSelectProvider", {pickFromList(offer, "Ollama")});
        QCOMPARE(seenTitles, QStringList{"Select LLM Provider"});

        // Its URL and a template that suits it are in use already.
        aspectFor("caUrl").setValue("http://localhost:1234");
        // The pair is set up before the choice, and only the provider differs from what "LM
        // Studio" would bring. "Basic Chat" is the template offered for it in the test above.
        aspectFor("caTemplate").setValue("Basic Chat");
        clickAndPlay("caSelectProvider", {pickFromList(offer, "LM Studio")});
        QCOMPARE(seenTitles, QStringList{"Select LLM Provider"});
        QCOMPARE(aspectFor("caProvider").value(), QString("LM Studio"));
    }

    void manualModelEntry_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("historyKey");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("shownFirst");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");

        // Spaces, the tab and the line break around the name have to go: "  \tnew-model:7b \n" is
        // stored as "new-model:7b".
        QTest::newRow("completion: trimmed") << "ccSelectModel"
                                             << "ccModel"
                                             << "Tesselo.ccModelHistory"
                                             << "used-b"
                                             << "used-b"
                                             << "  \tnew-model:7b \n"
                                             << "new-model:7b";
        // Typing an entry that is already in the history moves it to the front: from used-a,
        // used-b the first entry becomes used-b.
        QTest::newRow("chat: current value not in history is shown all the same")
            << "caSelectModel"
            << "caModel"
            << "Tesselo.caModelHistory"
            << "elsewhere"
            << "elsewhere"
            << "used-b"
            << "used-b";
        // Here stored equals current, as OK refuses the blank text and the step then cancels.
        QTest::newRow("all blank keeps the dialog open and the value") << "ccSelectModel"
                                                                       << "ccModel"
                                                                       << "Tesselo.ccModelHistory"
                                                                       << "used-b"
                                                                       << "used-b"
                                                                       << " \t  "
                                                                       << "used-b";
    }

    void manualModelEntry()
    {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, historyKey);
        QFETCH(QString, current);
        QFETCH(QString, shownFirst);
        QFETCH(QString, typed);
        QFETCH(QString, stored);

        setHistory(historyKey, {"used-a", "used-b"});
        // The other history must not leak into this dialog.
        setHistory(historyKey.startsWith("Tesselo.cc") ? "Tesselo.caModelHistory"
                                                       : "Tesselo.ccModelHistory",
                   {"other"});
        aspectFor(target).setValue(current);
        // Needed for the blank row above all: nothing is chosen there, so storedValue() finds
        // "used-b" only because it is saved here.
        generalSettings().writeSettings();
        // A provider that cannot list models goes straight to manual entry.
        aspectFor(button.startsWith("cc") ? "ccProvider" : "caProvider")
            .setVolatileValue("OpenAI Compatible");

        // Decided by the same trimming that the dialog is expected to do. A null pointer for other
        // input tells typeEntry() not to press Cancel.
        const bool blank = typed.trimmed().isEmpty();
        bool keptOpen = false;
        Offer offer;
        clickAndPlay(button, {typeEntry(offer, typed, blank ? &keptOpen : nullptr)});

        QCOMPARE(seenTitles, QStringList{"Model Selection"});
        // The entries keep their order, and a current value from outside the history, such as
        // "elsewhere", does not join them.
        QCOMPARE(offer.items, (QStringList{"used-a", "used-b"}));
        QCOMPARE(offer.current, shownFirst);
        QVERIFY(offer.editable);
        QVERIFY(
            offer.label.contains(QString::fromUtf8(TrConstants::MODEL_LISTING_NOT_SUPPORTED_INFO)));
        if (blank)
            QVERIFY(keptOpen);
        QCOMPARE(aspectFor(target).value(), stored);
        QCOMPARE(storedValue(aspectFor(target)), stored);
        // The model entered is now one used before.
        QCOMPARE(history(historyKey).value(0), blank ? QString("used-a") : stored);
    }

    void urlSelection_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("historyKey");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");

        QTest::newRow("completion: trimmed") << "ccSetUrl"
                                             << "ccUrl"
                                             << "Tesselo.ccUrlHistory"
                                             << "  http://10.0.0.2:8080  "
                                             << "http://10.0.0.2:8080";
        QTest::newRow("chat: history entry") << "caSetUrl"
                                             << "caUrl"
                                             << "Tesselo.caUrlHistory"
                                             << "http://my-host:1"
                                             << "http://my-host:1";
        // The expected URL cannot be named in the row, because it is the aspect's default; the
        // test fills in the value it finds before the click.
        QTest::newRow("all blank keeps the dialog open") << "ccSetUrl"
                                                         << "ccUrl"
                                                         << "Tesselo.ccUrlHistory"
                                                         << "   "
                                                         << "";
    }

    void urlSelection()
    {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, historyKey);
        QFETCH(QString, typed);
        QFETCH(QString, stored);

        // The history repeats a provider default and one of its own entries.
        setHistory(
            historyKey,
            {"http://my-host:1", "http://localhost:1234", "http://other:2", "http://my-host:1"});
        // Read before the play, for the blank row, where the URL has to come out unchanged.
        const QString before = aspectFor(target).value();
        if (stored.isEmpty())
            stored = before;

        const bool blank = typed.trimmed().isEmpty();
        bool keptOpen = false;
        Offer offer;
        clickAndPlay(button, {typeEntry(offer, typed, blank ? &keptOpen : nullptr)});

        QCOMPARE(offer.title, QString("URL Selection"));
        QVERIFY(offer.label.contains(QString::fromUtf8(TrConstants::URL_SELECTION_INFO)));
        // Provider defaults in provider-name order, each once, then the history's new entries.
        QCOMPARE(offer.items,
                 (QStringList{"https://api.anthropic.com",
                              "http://localhost:1234",
                              "http://localhost:11434",
                              "https://openrouter.ai/api",
                              "http://my-host:1",
                              "http://other:2"}));
        // Any URL may be typed, so the listed ones are suggestions only.
        QVERIFY(offer.editable);
        if (blank)
            QVERIFY(keptOpen);
        QCOMPARE(aspectFor(target).value(), stored);
        QCOMPARE(storedValue(aspectFor(target)), stored);
        QCOMPARE(history(historyKey).value(0), blank ? QString("http://my-host:1") : stored);
    }

    void returnInAnEntryDialogTakesTheTypedValue_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("historyKey");
        QTest::addColumn<QString>("title");
        QTest::newRow("model") << "caSelectModel"
                               << "caModel"
                               << "Tesselo.caModelHistory"
                               << "Model Selection";
        QTest::newRow("url") << "ccSetUrl"
                             << "ccUrl"
                             << "Tesselo.ccUrlHistory"
                             << "URL Selection";
    }

    void returnInAnEntryDialogTakesTheTypedValue()
    {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, historyKey);
        QFETCH(QString, title);

        // A provider that cannot list models goes straight to manual entry.
        aspectFor("caProvider").setVolatileValue("OpenAI Compatible");
        // One text serves for model and URL alike, since the entry dialog asks only that the text
        // is not blank.
        const QString typed = "typed-then-return";
        QStringList buttons;
        bool closedByReturn = false;
        // Does not use typeEntry(), because that presses OK with a click, and here the key alone
        // has to close the dialog.
        clickAndPlay(button, {[&](QWidget *dialog) {
                         buttons = buttonTexts(dialog);
                         auto *comboBox = dialog->findChild<QComboBox *>();
                         QVERIFY(comboBox && comboBox->lineEdit());
                         comboBox->lineEdit()->setText(typed);
                         QTest::keyClick(comboBox, Qt::Key_Return);
                         // Read straight after the key press, while still in the step: the dialog
                         // must be closed by the key itself, not by the driver rejecting it later.
                         closedByReturn = !dialog->isVisible();
                     }});

        QCOMPARE(seenTitles, QStringList{title});
        QVERIFY(closedByReturn);
        // OK became the default without moving: the buttons keep their order.
        QCOMPARE(buttons, (QStringList{"Cancel", "OK"}));
        QCOMPARE(aspectFor(target).value(), typed);
        QCOMPARE(storedValue(aspectFor(target)), typed);
        QCOMPARE(history(historyKey).value(0), typed);
    }

    void choiceSurvivesCancellingTheOptionsDialog()
    {
        auto &s = generalSettings();
        // An unrelated edit on the page, not applied.
        s.caModel.setVolatileValue("typed-but-not-applied");

        Offer offer;
        Question question;
        // No keeps the provider's URL and template out, so the provider is the only value stored
        // by this play.
        clickAndPlay("caSelectProvider",
                     {pickFromList(offer, "Claude"), answerQuestion(question, QMessageBox::No)});
        QCOMPARE(s.caProvider.value(), QString("Claude"));

        // What the options dialog's Cancel does to the page.
        s.cancel();
        // Value and pending value are both checked, because cancel() sets the pending one back to
        // the value in effect. Had the choice been pending only, it would be lost here, as the
        // typed model name is.
        QCOMPARE(s.caProvider.value(), QString("Claude"));
        QCOMPARE(s.caProvider.volatileValue(), QString("Claude"));
        QCOMPARE(s.caModel.volatileValue(), s.caModel.value());

        // And a fresh read of the store still has it.
        s.caProvider.setValue("Ollama");
        // Setting "Ollama" changes memory without writing the store, so getting "Claude" back
        // proves that it was read from there.
        s.readSettings();
        QCOMPARE(s.caProvider.value(), QString("Claude"));
    }

    void choiceSurvivesCancelInTheRealOptionsDialog()
    {
        auto &s = generalSettings();
        // Filled in by the steps and compared after the dialog has closed; left empty, they show
        // that the page did not display the value.
        QString shownAfterChoice;
        QString modelShownBeforeCancel;
        Offer offer;
        Question question;

        // Narrows the search to the completion half of the page, so that fields and buttons of
        // other groups are not picked up.
        const auto codeCompletionGroup = [](QWidget *optionsDialog) -> QGroupBox * {
            for (QGroupBox *group : optionsDialog->findChildren<QGroupBox *>()) {
                if (group->title() == "Code Completion")
                    return group;
            }
            return nullptr;
        };
        // Finds a field by the text it shows at the moment, so a step has to look it up before
        // changing that text.
        const auto lineEditShowing = [](QWidget *parent, const QString &text) -> QLineEdit * {
            for (QLineEdit *edit : parent->findChildren<QLineEdit *>()) {
                if (edit->text() == text)
                    return edit;
            }
            return nullptr;
        };

        // Has to be in place before showOptionsDialog(), which does not return while the options
        // dialog is open. The four steps serve three dialogs: the options dialog comes first and
        // again last.
        DialogDriver driver(
            {// The options dialog: edit the model without applying, then press the provider's
             // "Select..." (the top button of the group's grid).
             [&](QWidget *optionsDialog) {
                 // Tells the driver not to reject this dialog when the first step ends with it
                 // still open.
                 optionsDialog->setProperty(DialogDriver::keepOpenProperty, true);
                 QGroupBox *group = codeCompletionGroup(optionsDialog);
                 QVERIFY(group);
                 QLineEdit *model = lineEditShowing(group, s.ccModel.value());
                 QVERIFY(model);
                 model->setText("typed-but-not-applied");
                 QList<QPushButton *> selectButtons;
                 for (QPushButton *button : group->findChildren<QPushButton *>()) {
                     if (button->text() == "Select...")
                         selectButtons << button;
                 }
                 // Guards the choice of the first button below: with another number of buttons the
                 // layout would have changed and the top one might not be the provider's.
                 QCOMPARE(selectButtons.size(), 4);
                 // findChildren() follows the widget tree, not the layout, so the top button is
                 // found by its position within the group.
                 std::sort(selectButtons.begin(),
                           selectButtons.end(),
                           [group](QPushButton *a, QPushButton *b) {
                               return a->mapTo(group, QPoint()).y() < b->mapTo(group, QPoint()).y();
                           });
                 selectButtons.first()->click();
             },
             pickFromList(offer, "Claude"),
             answerQuestion(question, QMessageBox::No),
             // Back in the options dialog: the page shows the choice; then Cancel.
             [&](QWidget *optionsDialog) {
                 // Looked up again, as nothing is kept from the first step. The driver runs this
                 // step because the two dialogs opened above made the options dialog count as new.
                 QGroupBox *group = codeCompletionGroup(optionsDialog);
                 QVERIFY(group);
                 if (lineEditShowing(group, "Claude"))
                     shownAfterChoice = "Claude";
                 // The unapplied edit must still be on the page now, after the choice was stored;
                 // only Cancel may drop it.
                 if (lineEditShowing(group, "typed-but-not-applied"))
                     modelShownBeforeCancel = "typed-but-not-applied";
                 auto *dialog = qobject_cast<Core::Internal::OptionsDialog *>(optionsDialog);
                 QVERIFY(dialog);
                 dialog->cancelButton()->click();
             }});

        // Blocks until the last step presses Cancel, which makes it return false.
        const bool accepted = Core::ICore::showOptionsDialog(Constants::GENERAL_SETTINGS_PAGE_ID);
        QTRY_VERIFY_WITH_TIMEOUT(driver.done(), 10000);
        QCOMPARE(driver.unexpectedTitles, QStringList{});
        QVERIFY(!accepted);

        QCOMPARE(offer.title, QString("Select LLM Provider"));
        QCOMPARE(shownAfterChoice, QString("Claude"));
        QCOMPARE(modelShownBeforeCancel, QString("typed-but-not-applied"));
        // The choice stays, in memory and on disk; the edit that was never applied is gone.
        QCOMPARE(s.ccProvider.value(), QString("Claude"));
        QCOMPARE(storedValue(s.ccProvider), QString("Claude"));
        QCOMPARE(s.ccModel.value(), s.ccModel.defaultValue());
        QCOMPARE(s.ccModel.volatileValue(), s.ccModel.defaultValue());
        QCOMPARE(storedValue(s.ccModel), s.ccModel.defaultValue());
    }

    void buttonsWithoutAWayOnDoNothing()
    {
        // An unknown provider name makes the model button do nothing.
        aspectFor("ccProvider").setVolatileValue("ollama");
        // Without steps, a dialog that opens is rejected and its title recorded, so a failure ends
        // the test instead of blocking it. clickAndPlay() would not do here: with no steps, its
        // wait could be over before a late dialog opened.
        DialogDriver driver({});
        emit generalSettings().ccSelectModel.clicked();
        // A slot called other than by a button's signal does nothing either.
        ConfigurationManager::instance().selectProvider();
        ConfigurationManager::instance().selectUrl();
        // Nothing to pick from: no dialog.
        showSelectionDialog({}, generalSettings().ccModel, "t", "x");
        // Gives the event loop time for about ten polls, so that a dialog opened with a delay is
        // still noticed.
        QTest::qWait(100);
        QCOMPARE(driver.seenTitles, QStringList{});
    }
};

// Supplies main() with a QApplication, which the widgets and modal dialogs above need.
QTEST_MAIN(tst_SelectionDialogs)
#include "tst_selectiondialogs.moc"
