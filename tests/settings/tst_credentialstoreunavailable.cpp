#include "llmcore/logger.h"
#include "plugin/loggersink.h"
#include "settings/credentialstore.h"
#include "settings/providersettings.h"
#include "settings/settingspageconstants.h"

#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/host/optionsdialog.h>
#include <utils/qtcsettings.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Tesselo::Settings;

namespace {

const QString lostKeyLine = "[Tesselo] the desktop's credential store is not available: keys are "
                            "kept until Tesselo Host exits";

QLabel *storeWarning(QWidget *page)
{
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text().startsWith("The desktop's credential store is not available"))
            return label;
    }
    return nullptr;
}

} // namespace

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
        // Everything General Messages is given during the whole run.
        m_messages = std::make_unique<QSignalSpy>(Core::MessageManager::instance(),
                                                  &Core::MessageManager::messagesWritten);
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

    void theUserIsToldOnceAndThePageWarnsWhileKeysCannotBeKept()
    {
        Core::Internal::OptionsDialog dialog;
        dialog.show();
        dialog.selectPage(Tesselo::Settings::Constants::PROVIDER_SETTINGS_PAGE_ID);
        QWidget *page = dialog.pageWidget(Tesselo::Settings::Constants::PROVIDER_SETTINGS_PAGE_ID);
        QLabel *warning = storeWarning(page);
        QVERIFY(warning);
        QVERIFY(warning->isVisibleTo(page));
        QVERIFY(!CredentialStore::instance().isAvailable());

        // Yet another key that cannot be kept: typed, then Return, which also takes the
        // dialog's default button and closes it (and the page with its warning).
        QLineEdit *field = page->findChildren<QLineEdit *>().value(2);
        QVERIFY(field);
        field->selectAll();
        QTest::keyClicks(field, "sk-ant-typed-on-the-page");
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(CredentialStore::instance().waitForPendingWrites());
        QCOMPARE(providerSettings().claudeApiKey(), QString("sk-ant-typed-on-the-page"));
        QVERIFY(!CredentialStore::instance().isAvailable());

        // Opened again, the page still warns.
        Core::Internal::OptionsDialog again;
        again.show();
        again.selectPage(Tesselo::Settings::Constants::PROVIDER_SETTINGS_PAGE_ID);
        QWidget *reopened
            = again.pageWidget(Tesselo::Settings::Constants::PROVIDER_SETTINGS_PAGE_ID);
        QVERIFY(storeWarning(reopened) && storeWarning(reopened)->isVisibleTo(reopened));
        again.reject();

        // Every store in this run failed, yet the user was told once, in a flashing line; the
        // failures themselves went to the log silently.
        QStringList flashing;
        for (const QList<QVariant> &call : std::as_const(*m_messages)) {
            if (call.at(1).toBool())
                flashing << call.at(0).toStringList();
        }
        QCOMPARE(flashing, QStringList{lostKeyLine});
    }

private:
    std::unique_ptr<QSignalSpy> m_messages;
};

QTEST_MAIN(tst_CredentialStoreUnavailable)

#include "tst_credentialstoreunavailable.moc"
