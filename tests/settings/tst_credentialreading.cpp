#include "providers/providers.h"
#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/credentialstore.h"
#include "settings/providersettings.h"
#include "settings/settingspageconstants.h"
#include "support/keyring.h"

#include <coreplugin/host/optionsdialog.h>
#include <qt6keychain/keychain.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace Tesselo::Settings;

namespace {

// Straight into the store, past this process's credential store object.
bool writeToStore(const QString &key, const QString &value)
{
    QKeychain::WritePasswordJob job(CredentialStore::serviceName());
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(value);
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    return finished.wait(CredentialStore::defaultTimeoutMs) && job.error() == QKeychain::NoError;
}

} // namespace

// When the API keys are read from a real Secret Service (the test command's private
// gnome-keyring): not when the settings are built, and without blocking a page that shows them.
class tst_CredentialReading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestSupport::keyringAvailable())
            QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
        // As the plug-in starts: the providers name the keys read together.
        Tesselo::Providers::registerProviders();
        QVERIFY(writeToStore("Tesselo.openRouterApiKey", "sk-or-stored"));
    }

    void cleanupTestCase()
    {
        if (!TestSupport::keyringAvailable())
            return;
        CredentialStore::instance().setValueAndWait("Tesselo.openRouterApiKey", {});
        CredentialStore::instance().setValueAndWait("Tesselo.claudeApiKey", {});
    }

    void buildingTheSettingsReadsNoKey()
    {
        providerSettings();
        codeCompletionSettings();
        chatAssistantSettings();
        QVERIFY(!CredentialStore::instance().isLoaded());
    }

    void thePageShowsTheStoredKeyAndKeepsWhatIsTypedBeforeTheAnswer()
    {
        Core::Internal::OptionsDialog dialog;
        dialog.show();
        dialog.selectPage(Constants::PROVIDER_SETTINGS_PAGE_ID);
        QWidget *page = dialog.pageWidget(Constants::PROVIDER_SETTINGS_PAGE_ID);
        QVERIFY(page);
        // The fields: OpenRouter, OpenAI Compatible, Claude.
        const QList<QLineEdit *> fields = page->findChildren<QLineEdit *>();
        QCOMPARE(fields.size(), 3);
        QTest::keyClicks(fields.at(2), "sk-ant-typed");

        QTRY_VERIFY(CredentialStore::instance().isLoaded());
        QCOMPARE(fields.at(0)->text(), QString("sk-or-stored"));
        QCOMPARE(providerSettings().openRouterApiKey(), QString("sk-or-stored"));
        QCOMPARE(fields.at(2)->text(), QString("sk-ant-typed"));
        dialog.reject();
    }
};

QTEST_MAIN(tst_CredentialReading)
#include "tst_credentialreading.moc"
