/*
 * Runs the setup check against a scripted local model server while the credential store is
 * unreachable, and compares the outcome for a provider that needs no API key with that for one
 * that does. The providers and templates are registered once. Each data row then writes the
 * completion settings, runs one check until it signals the end and looks up its results by name.
 * The settings are shared by the whole process, so a row overwrites what the row before it left.
 */
#include "diagnostics/setupcheck.h"

#include "providers/providers.h"
#include "settings/generalsettings.h"
#include "settings/providersettings.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Tesselo;
using Diagnostics::CheckResult;
using Diagnostics::SetupCheck;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

// The first match wins. An unknown name gives a default result, whose empty detail then fails the
// caller's text checks.
CheckResult resultNamed(const SetupCheck &check, const QString &name)
{
    for (const CheckResult &result : check.results()) {
        if (result.name == name)
            return result;
    }
    return {};
}

} // namespace

// Lets the status travel in a QVariant, which the test's data columns need.
Q_DECLARE_METATYPE(CheckResult::Status)

// Run with a session bus address that leads nowhere: the credential store cannot be reached.
class tst_SetupCheckNoStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The address has to be set before the process starts. With a reachable store the expected
        // texts below would be wrong.
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains("nonexistent"));
        Providers::registerProviders();
        Templates::registerTemplates();
        Settings::providerSettings();
    }

    void theStoreMattersOnlyToProvidersWithKeys_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<CheckResult::Status>("status");
        QTest::addColumn<QString>("verdict");

        QTest::newRow("Ollama") << "Ollama" << CheckResult::Status::Skip
                                << "No provider in use needs an API key, so this does not "
                                   "matter now.";
        QTest::newRow("Claude") << "Claude" << CheckResult::Status::Fail
                                << "Claude needs an API key, which is kept there. Start and "
                                   "unlock a Secret Service";
    }

    void theStoreMattersOnlyToProvidersWithKeys()
    {
        QFETCH(QString, provider);
        QFETCH(CheckResult::Status, status);
        QFETCH(QString, verdict);

        TestModelServer server;
        // The one model listed here has the name that ccModel is given below.
        server.setRoute("/api/tags", ScriptedReply::json(200, R"({"models":[{"name":"m"}]})"));
        auto &general = Settings::generalSettings();
        general.ccProvider.setValue(provider);
        general.ccUrl.setValue(server.baseUrl());
        general.ccModel.setValue("m");
        general.ccTemplate.setValue(provider == "Ollama" ? "Ollama Auto FIM"
                                                         : "Claude Code Completion");

        SetupCheck check;
        check.setTargets(SetupCheck::Targets::CompletionOnly);
        // wait() counts only signals that arrive while it runs the event loop, so this relies on
        // start() returning before the check has finished.
        QSignalSpy finished(&check, &SetupCheck::finished);
        check.start();
        QVERIFY(finished.wait(30000));

        const CheckResult store = resultNamed(check, "credential-store");
        QCOMPARE(store.status, status);
        QVERIFY2(store.detail.startsWith("The desktop's credential store cannot be reached ("),
                 qPrintable(store.detail));
        QVERIFY2(store.detail.contains(verdict), qPrintable(store.detail));
        // Only a provider with a key gets this second check: its key result must fail too and
        // point to the store as the cause.
        if (provider == "Claude") {
            const CheckResult key = resultNamed(check, "completion.key");
            QCOMPARE(key.status, CheckResult::Status::Fail);
            QVERIFY2(key.detail.endsWith("The credential store cannot be reached, so a key "
                                         "entered earlier cannot be read."),
                     qPrintable(key.detail));
        }
    }
};

QTEST_MAIN(tst_SetupCheckNoStore)

#include "tst_setupchecknostore.moc"
