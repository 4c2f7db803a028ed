// The setup check window against the test model server as a local Ollama: verdicts appear as
// the checks finish, the window blocks nothing, and closing it ends the checks' network steps.

#include "llmcore/providersmanager.h"
#include "providers/providers.h"
#include "settings/generalsettings.h"
#include "settings/settingspageconstants.h"
#include "settingsui/configurationmanager.h"
#include "settingsui/setupcheckdialog.h"
#include "support/quietoffscreen.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <coreplugin/host/optionsdialog.h>
#include <coreplugin/icore.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Tesselo;
using namespace Tesselo::Settings;
using Diagnostics::CheckResult;
using Diagnostics::SetupCheck;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

// The same name goes into the completion settings, the chat settings and the server's model
// listing. The completion.model check can pass only while the listing and the settings agree.
const char model[] = "qwen2.5-coder:7b";

// Each streamed object must sit on a line of its own. Compact output keeps an object free of line
// breaks, so the newline added here is the only one.
QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// init() uses this as the whole reply for /api/tags, while the first test takes only its step()
// and holds it back. Both therefore deliver the same listing.
ScriptedReply modelList()
{
    return ScriptedReply::json(
        200,
        QJsonDocument(QJsonObject{{"models", QJsonArray{QJsonObject{{"name", model}}}}})
            .toJson(QJsonDocument::Compact));
}

// Common form for what the window shows and what the check reports. The defaulted comparison
// covers all four fields, so a row with the right verdict but a different detail still counts as a
// mismatch.
struct Row
{
    QString status;
    QString name;
    QString title;
    QString detail;
    bool operator==(const Row &other) const = default;
};

// Status and name are read from the item data under Qt::UserRole, title and detail from the
// visible text of columns 1 and 2. Rows keep the order of the list, so comparing two lists also
// compares their order.
QList<Row> rowsOf(const SetupCheckDialog &dialog)
{
    QList<Row> rows;
    QTreeWidget *list = dialog.resultList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        rows << Row{item->data(0, Qt::UserRole).toString(),
                    item->data(1, Qt::UserRole).toString(),
                    item->text(1),
                    item->text(2)};
    }
    return rows;
}

// The status goes through statusName() because the window's rows hold it as text. Without that the
// two overloads could not be compared.
QList<Row> rowsOf(const QList<CheckResult> &results)
{
    QList<Row> rows;
    for (const CheckResult &result : results)
        rows << Row{
            Diagnostics::statusName(result.status), result.name, result.title, result.detail};
    return rows;
}

// Joins name and status for short assertions: a passed completion.server becomes
// "completion.server=pass".
QStringList names(const QList<Row> &rows)
{
    QStringList list;
    for (const Row &row : rows)
        list << row.name + "=" + row.status;
    return list;
}

} // namespace

class tst_SetupCheckDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The settings written in init() refer to providers and templates
    // by name, so these are registered here first. A failed check at this point keeps Qt Test from
    // running any test.
    void initTestCase()
    {
        TestSupport::hideOffscreenPlatformNoise();
        Providers::registerProviders();
        Templates::registerTemplates();
        ConfigurationManager::instance().init();
        QVERIFY(m_server.isListening());
    }

    // Runs before each test and puts back the applied settings and the routes, so a test may
    // change ccUrl or a route without restoring it.
    void init()
    {
        auto &s = generalSettings();
        s.ccProvider.setValue("Ollama");
        s.ccTemplate.setValue("Ollama Auto FIM");
        s.ccUrl.setValue(m_server.baseUrl());
        s.ccModel.setValue(model);
        s.caProvider.setValue("Ollama");
        s.caTemplate.setValue("Ollama Auto Chat");
        s.caUrl.setValue(m_server.baseUrl());
        s.caModel.setValue(model);
        s.writeSettings();

        m_server.reset();
        // Setting the routes again for each test also replaces a reply that a test scripted for
        // itself, such as the listing that never comes.
        m_server.setRoute("/api/tags", modelList());
        // One line carries both the text and "done", so the stream is complete after a single
        // piece.
        m_server.setRoute("/api/generate",
                          ScriptedReply::stream({line({{"response", "42;"}, {"done", true}})}));
        m_server.setRoute("/api/chat",
                          ScriptedReply::stream({line(
                              {{"message", QJsonObject{{"role", "assistant"}, {"content", "Hi"}}},
                               {"done", true}})}));
    }

    // Qt Test calls this after a failed test too. Windows from showSetupCheckDialog() are not
    // owned by the tests, so they are found among the top-level widgets and deleted at once,
    // before init() prepares the next test.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<SetupCheckDialog *>(widget))
                delete widget;
        }
        m_server.closeAllConnections();
    }

    void verdictsAppearOneByOneAsTheChecksFinish()
    {
        // The model listing holds until the test lets it go: what came before is shown by then.
        m_server.enqueue(modelList().step(), "/api/tags");
        // This window lives on the stack, so it goes away even when a failed QVERIFY returns
        // early. The later tests use showSetupCheckDialog() instead, which hands out a shared
        // window.
        SetupCheckDialog window(SetupCheck::Targets::CompletionOnly);
        SetupCheckDialog *dialog = &window;
        // Each verdict is in the list the moment it is reported.
        QList<int> rowsAtEachVerdict;
        // The lambda runs inside the signal's emission, so it records the row count at that very
        // moment. A window that added its rows later would record a count that is too low.
        connect(dialog->check(), &SetupCheck::checkFinished, this, [&rowsAtEachVerdict, dialog] {
            rowsAtEachVerdict << dialog->resultList()->topLevelItemCount();
        });
        // The spy is in place before run(), so a run that finished early would still be counted.
        QSignalSpy finished(dialog->check(), &SetupCheck::finished);
        dialog->show();
        dialog->run();
        QVERIFY(!dialog->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        // No event has been processed since run(), so run() itself must have set this text.
        QCOMPARE(dialog->summaryLabel()->text(), QString("Checking..."));

        QVERIFY(m_server.waitForRequests(1));
        // Rows present now come from checks that needed no model listing, as that reply is still
        // held back.
        QTRY_VERIFY(dialog->resultList()->topLevelItemCount() > 0);
        // Kept to prove further down that more rows arrive once the listing is released.
        const int shownWhileWaiting = dialog->resultList()->topLevelItemCount();
        QVERIFY(dialog->check()->isRunning());
        QCOMPARE(rowsOf(*dialog), rowsOf(dialog->check()->results()));
        QCOMPARE(dialog->summaryLabel()->text(), QString("Checking..."));

        // Releases the one held piece of the listing, which lets the remaining checks go on.
        QVERIFY(m_server.sendPieces(1));
        QVERIFY(finished.wait(10000));
        const QList<Row> rows = rowsOf(*dialog);
        QVERIFY(rows.size() > shownWhileWaiting);
        QCOMPARE(rows, rowsOf(dialog->check()->results()));
        // With three verdicts the recorded counts must be 1, 2, 3: one new row for each signal,
        // and none missing or added in a batch.
        QCOMPARE(rowsAtEachVerdict.size(), rows.size());
        for (int i = 0; i < rowsAtEachVerdict.size(); ++i)
            QCOMPARE(rowsAtEachVerdict.at(i), i + 1);

        // The server's part of completion passes against a server that lists the model.
        const QStringList verdicts = names(rows);
        // Only these four verdicts are required to pass. Others may fail here, which is why the
        // summary below is compared with a counted number of failures.
        for (const char *check :
             {"completion.provider", "completion.url", "completion.server", "completion.model"})
            QVERIFY2(verdicts.contains(QString::fromLatin1(check) + "=pass"),
                     qPrintable(verdicts.join(", ")));
        QVERIFY2(!verdicts.join(",").contains("chat."), qPrintable(verdicts.join(", ")));
        for (const Row &row : rows) {
            QVERIFY(!row.title.isEmpty());
            QVERIFY(!row.detail.isEmpty());
        }
        // The expected summary follows the count: 0 gives "All checks passed.", 1 gives the
        // singular sentence, and 2 gives "2 checks failed: see their details for what to do."
        const int failed = int(std::count_if(
            rows.cbegin(), rows.cend(), [](const Row &row) { return row.status == "fail"; }));
        QCOMPARE(dialog->summaryLabel()->text(),
                 failed == 0 ? QString("All checks passed.")
                 : failed == 1
                     ? QString("1 check failed: see its detail for what to do.")
                     : QString("%1 checks failed: see their details for what to do.").arg(failed));
    }

    void aServerThatIsDownFailsItsChecksAndSaysSo()
    {
        QString downUrl;
        {
            // The inner scope destroys the server, leaving a well-formed local address with no
            // test server behind it. The failure is thus about reaching the server, not about a
            // malformed URL.
            TestModelServer gone;
            downUrl = gone.baseUrl();
        }
        generalSettings().ccUrl.setValue(downUrl);
        SetupCheckDialog *dialog = showSetupCheckDialog(SetupCheck::Targets::CompletionOnly);
        // The run has already started when the spy is attached. This relies on the finish being
        // reported only once wait() processes events.
        QSignalSpy finished(dialog->check(), &SetupCheck::finished);
        QVERIFY(finished.wait(10000));

        const QStringList verdicts = names(rowsOf(*dialog));
        QVERIFY2(verdicts.contains("completion.server=fail"), qPrintable(verdicts.join(", ")));
        // What depends on the server is skipped, and says why.
        QVERIFY2(verdicts.contains("completion.model=skip"), qPrintable(verdicts.join(", ")));
        QVERIFY(dialog->summaryLabel()->text().contains("failed"));
        // value(0) yields null when no row matches, so the QVERIFY below reports a failure instead
        // of the test dereferencing a missing item.
        QTreeWidgetItem *failedRow
            = dialog->resultList()->findItems("\u2717 Fail", Qt::MatchExactly, 0).value(0);
        QVERIFY(failedRow);
        QCOMPARE(failedRow->toolTip(2), failedRow->text(2));

        // Every failure's whole detail, the advice at its end included, is in the window below
        // the list; a selected check shows its own instead.
        QTextBrowser *details = dialog->detailsView();
        QVERIFY(details->isVisible());
        const QString shown = details->toPlainText();
        // Counts the failures seen, because the loop alone would also succeed if there were none
        // to look at.
        int failures = 0;
        // A passed check's title must be absent from the text and a failed one's title and detail
        // present. Skipped checks are not asserted either way.
        for (const CheckResult &result : dialog->check()->results()) {
            if (result.status == CheckResult::Status::Pass)
                QVERIFY2(!shown.contains(result.title), qPrintable(shown));
            if (result.status != CheckResult::Status::Fail)
                continue;
            ++failures;
            QVERIFY2(shown.contains(result.title), qPrintable(shown));
            QVERIFY2(shown.contains(result.detail), qPrintable(shown));
        }
        QVERIFY(failures > 0);
        // Long enough that the list's column cuts it, and wrapped rather than cut here.
        QVERIFY(failedRow->text(2).size() > 60);
        // A maximum of 0 means there is nothing to scroll to sideways, so the long detail was
        // wrapped to the width of the view.
        QVERIFY(details->horizontalScrollBar()->maximum() == 0);

        QTreeWidgetItem *passedRow
            = dialog->resultList()->findItems("\u2713 Pass", Qt::MatchExactly, 0).value(0);
        QVERIFY(passedRow);
        // Selecting a row must swap the failures for that row's detail, and clearing the selection
        // must bring them back. No events are processed in between, so the view has to follow at
        // once.
        passedRow->setSelected(true);
        QVERIFY(details->toPlainText().contains(passedRow->text(2)));
        QVERIFY(!details->toPlainText().contains(failedRow->text(2)));
        passedRow->setSelected(false);
        QVERIFY(details->toPlainText().contains(failedRow->text(2)));
    }

    void runAgainStartsOverAndOpeningAgainReusesTheWindow()
    {
        SetupCheckDialog *dialog = showSetupCheckDialog(SetupCheck::Targets::CompletionOnly);
        QSignalSpy finished(dialog->check(), &SetupCheck::finished);
        QVERIFY(finished.wait(10000));
        // The first run is the baseline: the second must end with the same number of rows and must
        // have sent new requests, not shown old results again.
        const int rows = dialog->resultList()->topLevelItemCount();
        const int requests = m_server.requestCount();
        QVERIFY(rows > 0);

        dialog->runAgainButton()->click();
        // Fewer rows rather than none, since some checks may already have reported by the time
        // click() returns.
        QVERIFY(dialog->resultList()->topLevelItemCount() < rows);
        QVERIFY(finished.wait(10000));
        QCOMPARE(dialog->resultList()->topLevelItemCount(), rows);
        QVERIFY(m_server.requestCount() > requests);

        // Asked for again, the same window comes forward; for other targets it runs for them.
        QCOMPARE(showSetupCheckDialog(SetupCheck::Targets::CompletionOnly), dialog);
        // The same window is returned although the targets differ. The spy still fires below, so
        // the check object is kept as well and only its targets change.
        QCOMPARE(showSetupCheckDialog(SetupCheck::Targets::ChatOnly), dialog);
        QCOMPARE(dialog->targets(), SetupCheck::Targets::ChatOnly);
        QVERIFY(finished.wait(10000));
        QVERIFY(names(rowsOf(*dialog)).join(",").contains("chat.server=pass"));
        QVERIFY(!names(rowsOf(*dialog)).join(",").contains("completion."));
    }

    void closingTheWindowEndsTheChecksNetworkSteps()
    {
        // With no reply ever coming, the check stays in its network step until the window is
        // closed.
        m_server.setRoute("/api/tags", ScriptedReply::never());
        // QPointer becomes null when the window is deleted, which is how the test sees that
        // closing destroys it rather than hiding it.
        QPointer<SetupCheckDialog> dialog
            = showSetupCheckDialog(SetupCheck::Targets::CompletionOnly);
        QVERIFY(m_server.waitForRequests(1));
        QTRY_COMPARE(m_server.openConnectionCount(), 1);
        // Watched from before the click, because the connection may close while the test still
        // waits for the window to go. The last line therefore accepts a signal already counted or
        // waits for one.
        QSignalSpy closed(&m_server, &TestModelServer::connectionClosed);
        dialog->closeButton()->click();
        QTRY_VERIFY(!dialog);
        QVERIFY(closed.count() > 0 || closed.wait(5000));
    }

    void itSaysWhenThePageHoldsEditsNotApplied()
    {
        auto &s = generalSettings();
        SetupCheckDialog *dialog = showSetupCheckDialog();
        QVERIFY(!dialog->pendingEditsLabel()->isVisibleTo(dialog));

        // Changes the value as typed on the page but leaves the applied one alone, which is the
        // state the label reports.
        s.ccModel.setVolatileValue("typed-but-not-applied");
        dialog->runAgainButton()->click();
        QVERIFY(dialog->pendingEditsLabel()->isVisibleTo(dialog));
        // The applied model is the one checked.
        QSignalSpy finished(dialog->check(), &SetupCheck::finished);
        QVERIFY(finished.wait(10000));
        QVERIFY(!rowsOf(*dialog).isEmpty());
        // Starts false, so a missing completion.model row fails the test just as a row that did
        // not pass does.
        bool modelChecked = false;
        for (const Row &row : rowsOf(*dialog)) {
            QVERIFY(!row.detail.contains("typed-but-not-applied"));
            if (row.name == "completion.model")
                modelChecked = row.status == "pass";
        }
        QVERIFY(modelChecked);
        // The settings object is shared by all tests, so the typed value is dropped here.
        s.cancel();
    }

    // showOptionsDialog() blocks until the dialog closes, so a timer does the work from inside its
    // event loop. Findings are kept in variables and asserted afterwards, since a QVERIFY in the
    // lambda would leave only the lambda.
    void theGeneralPageButtonOpensTheCheckThatTakesInputBesideTheOptions()
    {
        QPointer<SetupCheckDialog> check;
        bool underTheOptions = false;
        bool optionsStillModal = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto options
                = qobject_cast<Core::Internal::OptionsDialog *>(QApplication::activeModalWidget());
            if (!options)
                return;
            // Each tick resumes where the last one stopped, waiting first for the page and then
            // for the window. Once the window is found the button is not clicked again.
            if (!check) {
                QWidget *page
                    = options->pageWidget(Utils::Id(Settings::Constants::GENERAL_SETTINGS_PAGE_ID));
                if (!page)
                    return;
                for (QPushButton *button : page->findChildren<QPushButton *>()) {
                    if (button->text() == "Check Setup")
                        button->click();
                }
                check = options->findChild<SetupCheckDialog *>();
                if (!check)
                    return;
            }
            // A child of the modal options dialog is not blocked by it.
            underTheOptions
                = check->parentWidget() == options && check->isVisible() && !check->isModal();
            optionsStillModal = QApplication::activeModalWidget() == options;
            // Closes the options dialog, which lets showOptionsDialog() return. It comes last
            // because the check window goes with its parent.
            options->reject();
        });
        poll.start(10);
        Core::ICore::showOptionsDialog(Utils::Id(Settings::Constants::GENERAL_SETTINGS_PAGE_ID));
        poll.stop();
        QVERIFY(underTheOptions);
        QVERIFY(optionsStillModal);
        // It goes with the options dialog.
        QTRY_VERIFY(!check);
    }

private:
    // One server serves the whole class, so its base URL can be written into the settings before
    // each test.
    TestModelServer m_server;
};

QTEST_MAIN(tst_SetupCheckDialog)

#include "tst_setupcheckdialog.moc"
