#include "llmcore/logger.h"
#include "plugin/loggersink.h"
#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/credentialstore.h"
#include "settings/providersettings.h"

#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>

#include <utils/qtcsettings.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace Tesselo::Settings;

namespace {

// Owns the Secret Service name on a private bus and never answers: a store that hangs.
class SilentSecretService : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        ++received;
        Q_UNUSED(message)
        return true;
    }
    int received = 0;
};

} // namespace

class tst_CredentialStoreHang : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Tesselo::Internal::connectLoggerToGeneralMessages();
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            QSKIP("needs dbus-daemon for a private session bus");
        m_bus.setProgram("dbus-daemon");
        m_bus.setArguments({"--session", "--nofork", "--print-address=1"});
        m_bus.start();
        QVERIFY(m_bus.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        // Before anything in this process has talked to a session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

        QDBusConnection connection = QDBusConnection::connectToBus(address, "silent-service");
        QVERIFY(connection.isConnected());
        QVERIFY(connection.registerService("org.freedesktop.secrets"));
        QVERIFY(connection.registerVirtualObject(
            "/org/freedesktop/secrets", &m_service, QDBusConnection::SubPath));
        // Logging switched on by the user, as the general settings store it.
        Core::ICore::settings()->setValue("Tesselo.enableLogging", true);
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus("silent-service");
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void storeThatNeverAnswersReadsEmptyAndIsLogged()
    {
        QSignalSpy written(Core::MessageManager::instance(),
                           &Core::MessageManager::messagesWritten);

        // Building the settings does not open the store: a start, or a completion from a
        // provider that needs no key, never waits for it.
        ProviderSettings &settings = providerSettings();
        codeCompletionSettings();
        chatAssistantSettings();
        QCOMPARE(m_service.received, 0);
        QVERIFY(!CredentialStore::instance().isLoaded());

        // The first key needed opens it, and returns (after the bound) instead of hanging.
        QVERIFY(CredentialStore::instance().value("Tesselo.claudeApiKey").isEmpty());
        QVERIFY(settings.claudeApiKey().isEmpty());
        QVERIFY(m_service.received > 0);

        QStringList lines;
        for (const QList<QVariant> &call : written)
            lines << call.at(0).toStringList();
        const QString log = lines.join('\n');
        QVERIFY2(log.contains("no answer within"), qPrintable(log));
        QVERIFY(log.contains("Tesselo.claudeApiKey"));

        const auto result = CredentialStore::readFromStore({"Tesselo.claudeApiKey"}, 500);
        QCOMPARE(result.value("Tesselo.claudeApiKey").status, CredentialStore::Status::Failed);
        QVERIFY(!CredentialStore::instance().setValueAndWait("Tesselo.test.hang", "x"));
    }

private:
    QProcess m_bus;
    SilentSecretService m_service;
};

QTEST_MAIN(tst_CredentialStoreHang)

#include "tst_credentialstorehang.moc"
