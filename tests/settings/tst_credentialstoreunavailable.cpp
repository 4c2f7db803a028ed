#include "llmcore/logger.h"
#include "plugin/loggersink.h"
#include "settings/credentialstore.h"
#include "settings/providersettings.h"

#include <core/icore.h>
#include <core/messagemanager.h>
#include <utils/qtcsettings.h>

#include <QSignalSpy>
#include <QtTest>

using namespace Tesselo::Settings;

// Run with a session bus address that leads nowhere: the credential store cannot be reached.
class tst_CredentialStoreUnavailable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Tesselo::Internal::connectLoggerToGeneralMessages();
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains("nonexistent"));
        // Logging switched on by the user, as the general settings store it.
        Core::ICore::settings()->setValue("Tesselo.enableLogging", true);
    }

    void keysReadEmptyAndTheFailureIsLogged()
    {
        // Left in the file by an earlier version; with no store to take it, it must stay.
        Core::ICore::settings()->setValue("Tesselo.claudeApiKey", "sk-ant-only-copy");
        QSignalSpy written(Core::MessageManager::instance(),
                           &Core::MessageManager::messagesWritten);

        ProviderSettings &settings = providerSettings();

        QVERIFY(settings.openRouterApiKey().isEmpty());
        QVERIFY(settings.openAiCompatApiKey().isEmpty());
        QStringList lines;
        for (const QList<QVariant> &call : written)
            lines << call.at(0).toStringList();
        const QString log = lines.join('\n');
        QVERIFY2(log.contains("[Tesselo] Credential store could not be read"), qPrintable(log));
        QVERIFY(log.contains("Tesselo.openRouterApiKey"));
        QVERIFY(!log.contains("sk-ant-only-copy"));

        // The user's only copy of the key is neither lost nor hidden from the provider.
        QCOMPARE(settings.claudeApiKey(), QString("sk-ant-only-copy"));
        QCOMPARE(Core::ICore::settings()->value("Tesselo.claudeApiKey").toString(),
                 QString("sk-ant-only-copy"));
    }

    void savingFailsCleanlyAndNeverFallsBackToTheFile()
    {
        QSignalSpy written(Core::MessageManager::instance(),
                           &Core::MessageManager::messagesWritten);
        ProviderSettings &settings = providerSettings();
        settings.openRouterApiKey.setValue("sk-or-typed");
        QVERIFY(CredentialStore::instance().waitForPendingWrites());

        // Still usable for this session.
        QCOMPARE(settings.openRouterApiKey(), QString("sk-or-typed"));
        settings.writeSettings();
        QVERIFY(!Core::ICore::settings()->contains("Tesselo.openRouterApiKey"));
        QVERIFY(!CredentialStore::instance().setValueAndWait("Tesselo.openRouterApiKey", "x"));

        QStringList lines;
        for (const QList<QVariant> &call : written)
            lines << call.at(0).toStringList();
        QVERIFY(lines.join('\n').contains("could not store \"Tesselo.openRouterApiKey\""));
        QVERIFY(!lines.join('\n').contains("sk-or-typed"));
    }
};

QTEST_MAIN(tst_CredentialStoreUnavailable)

#include "tst_credentialstoreunavailable.moc"
