#include "modaldriver.h"

#include "llmcore/logger.h"
#include "plugin/loggersink.h"
#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/credentialstore.h"
#include "settings/providersettings.h"
#include "settings/settingspageconstants.h"
#include "support/keyring.h"

#include <coreplugin/host/optionsdialog.h>
#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <utils/qtcsettings.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Tesselo::Settings;

namespace {

QByteArray settingsFileContents()
{
    Core::ICore::settings()->sync();
    QFile file(Core::ICore::settings()->fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The API key settings against a real Secret Service (the private gnome-keyring of the test
// command).
class tst_CredentialSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Tesselo::Internal::connectLoggerToGeneralMessages();
        if (qEnvironmentVariableIsEmpty("TESSELO_TEST_KEYRING"))
            QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
        for (const QString &key : CredentialStore::secretKeys())
            QVERIFY(CredentialStore::instance().setValueAndWait(key, {}));

        // An earlier version kept the Claude key in plain text in the settings file.
        Core::ICore::settings()->setValue("Tesselo.claudeApiKey", "sk-ant-from-old-version");
        Core::ICore::settings()->sync();
    }

    void cleanupTestCase()
    {
        for (const QString &key : CredentialStore::secretKeys())
            CredentialStore::instance().setValueAndWait(key, {});
    }

    void plainKeyInSettingsFileMovesIntoTheStore()
    {
        // The first construction finds the plain value.
        ProviderSettings &settings = providerSettings();
        QCOMPARE(settings.claudeApiKey(), QString("sk-ant-from-old-version"));
        QCOMPARE(settings.claudeApiKey.expandedValue(), QString("sk-ant-from-old-version"));
        QCOMPARE(TestSupport::storedCredential("Tesselo.claudeApiKey").value,
                 QString("sk-ant-from-old-version"));
        QVERIFY(!Core::ICore::settings()->contains("Tesselo.claudeApiKey"));
        QVERIFY(!settingsFileContents().contains("sk-ant-from-old-version"));
    }

    void typedKeyIsSavedWithoutApply_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::newRow("OpenRouter") << "OpenRouter API Key:"
                                    << "Tesselo.openRouterApiKey";
        QTest::newRow("OpenAI Compatible") << "OpenAI Compatible API Key:"
                                           << "Tesselo.openAiCompatApiKey";
        QTest::newRow("Claude") << "Claude API Key:"
                                << "Tesselo.claudeApiKey";
    }

    void typedKeyIsSavedWithoutApply()
    {
        QFETCH(QString, label);
        QFETCH(QString, key);
        const QString typed = "sk-typed-" + key.section('.', 1);

        Core::Internal::OptionsDialog dialog;
        dialog.show();
        dialog.selectPage(Tesselo::Settings::Constants::PROVIDER_SETTINGS_PAGE_ID);
        QWidget *page = dialog.pageWidget(Tesselo::Settings::Constants::PROVIDER_SETTINGS_PAGE_ID);
        // The fields come in the order of their labels.
        const QStringList labels{
            "OpenRouter API Key:", "OpenAI Compatible API Key:", "Claude API Key:"};
        QLineEdit *field = page->findChildren<QLineEdit *>().value(labels.indexOf(label));
        QVERIFY(field);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(field->placeholderText(), QString("Enter your API key here"));
        QVERIFY(!field->completer());

        field->selectAll();
        QTest::keyClicks(field, typed);
        // Leaving the dialog without Apply.
        dialog.cancelButton()->click();

        auto aspect
            = static_cast<CredentialAspect *>(providerSettings().aspect(Utils::keyFromString(key)));
        QCOMPARE(aspect->value(), typed);
        QVERIFY(CredentialStore::instance().waitForPendingWrites());
        QCOMPARE(TestSupport::storedCredential(key).value, typed);

        // A new instance (the next start) reads it back from the store.
        ProviderSettings fresh;
        QCOMPARE(static_cast<CredentialAspect *>(fresh.aspect(Utils::keyFromString(key)))->value(),
                 typed);

        // Nothing of it reaches the settings file, whatever writes the container.
        providerSettings().writeSettings();
        QVERIFY(!settingsFileContents().contains(typed.toUtf8()));
    }

    void typedKeyIsWrittenOncePerEdit_data()
    {
        QTest::addColumn<QString>("finish");
        QTest::newRow("leaving the field") << "leave";
        QTest::newRow("Return, which also takes OK") << "Return";
        QTest::newRow("Apply, then Cancel") << "Apply";
        QTest::newRow("OK") << "OK";
        QTest::newRow("Cancel") << "Cancel";
    }

    void typedKeyIsWrittenOncePerEdit()
    {
        QFETCH(QString, finish);
        const QString key = "Tesselo.openAiCompatApiKey";
        const QString typed = "sk-22-characters-" + finish.left(5).leftJustified(5, 'x');
        QCOMPARE(typed.size(), 22);

        Core::Internal::OptionsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.selectPage("Tesselo.5ProviderSettingsPageId");
        QWidget *page = dialog.pageWidget("Tesselo.5ProviderSettingsPageId");
        // A working store: the page has no warning to show.
        for (QLabel *label : page->findChildren<QLabel *>())
            QVERIFY(!label->text().contains("credential store") || !label->isVisibleTo(page));
        QLineEdit *field = page->findChildren<QLineEdit *>().value(1);
        QVERIFY(field);

        QSignalSpy writes(&CredentialStore::instance(), &CredentialStore::writeFinished);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCOMPARE(writes.count(), 0);
        if (finish == "leave") {
            page->findChildren<QLineEdit *>().value(2)->setFocus();
            QVERIFY(!field->hasFocus());
            QVERIFY(CredentialStore::instance().waitForPendingWrites());
            QCOMPARE(writes.count(), 1);
            dialog.cancelButton()->click();
        } else if (finish == "Return") {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (finish == "Apply") {
            // Apply ends the edit; Cancel afterwards has nothing left to write.
            dialog.applyButton()->click();
            dialog.cancelButton()->click();
        } else if (finish == "OK") {
            dialog.okButton()->click();
        } else {
            dialog.cancelButton()->click();
        }
        QVERIFY(CredentialStore::instance().waitForPendingWrites());

        QCOMPARE(writes.count(), 1);
        QCOMPARE(writes.at(0).at(0).toString(), key);
        QVERIFY(writes.at(0).at(1).toBool());
        QCOMPARE(TestSupport::storedCredential(key).value, typed);
    }

    void pageKeysAreStoredOnApplyOnly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("completion") << "Tesselo.apiKey";
        QTest::newRow("chat") << "Tesselo.chatApiKey";
    }

    void pageKeysAreStoredOnApplyOnly()
    {
        QFETCH(QString, key);
        const QString secret = "sk-page-" + key;
        CredentialAspect *aspect = key == "Tesselo.apiKey" ? &codeCompletionSettings().apiKey
                                                           : &chatAssistantSettings().chatApiKey;
        Utils::AspectContainer *container = aspect->container();

        aspect->setVolatileValue(secret);
        QVERIFY(CredentialStore::instance().waitForPendingWrites());
        QCOMPARE(TestSupport::storedCredential(key).status, CredentialStore::Status::NotFound);

        // The options dialog's Apply: apply, then write the whole container.
        container->apply();
        container->writeSettings();
        QVERIFY(CredentialStore::instance().waitForPendingWrites());
        QCOMPARE(TestSupport::storedCredential(key).value, secret);
        QVERIFY(!Core::ICore::settings()->contains(Utils::keyFromString(key)));
        QVERIFY(!settingsFileContents().contains(secret.toUtf8()));
        Utils::Store map;
        container->toMap(map);
        QVERIFY(!map.contains(Utils::keyFromString(key)));

        if (key == "Tesselo.apiKey")
            QCOMPARE(CodeCompletionSettings().apiKey(), secret);
        else
            QCOMPARE(ChatAssistantSettings().chatApiKey(), secret);
    }

    void confirmedResetEmptiesTheStoredKeys()
    {
        ProviderSettings &settings = providerSettings();
        settings.openRouterApiKey.setValue("a");
        settings.openAiCompatApiKey.setValue("b");
        settings.claudeApiKey.setValue("c");
        QVERIFY(CredentialStore::instance().waitForPendingWrites());

        auto seen = answerMessageBox(QMessageBox::Yes);
        settings.resetSettingsToDefaults();
        QVERIFY(seen->found);

        QVERIFY(settings.openRouterApiKey().isEmpty());
        QVERIFY(settings.claudeApiKey().isEmpty());
        QVERIFY(CredentialStore::instance().waitForPendingWrites());
        for (const char *key :
             {"Tesselo.openRouterApiKey", "Tesselo.openAiCompatApiKey", "Tesselo.claudeApiKey"})
            QCOMPARE(TestSupport::storedCredential(key).status, CredentialStore::Status::NotFound);
    }

    void keysNeverReachTheLog()
    {
        Tesselo::Logger::instance().setLoggingEnabled(true);
        QSignalSpy written(Core::MessageManager::instance(),
                           &Core::MessageManager::messagesWritten);
        Core::ICore::settings()->setValue("Tesselo.openAiCompatApiKey", "sk-logged-nowhere");
        ProviderSettings fresh;
        fresh.openAiCompatApiKey.setValue("sk-logged-nowhere-2");
        QVERIFY(CredentialStore::instance().waitForPendingWrites());
        for (const QList<QVariant> &call : written) {
            const QString lines = call.at(0).toStringList().join('\n');
            QVERIFY2(!lines.contains("sk-logged-nowhere"), qPrintable(lines));
        }
        QVERIFY(!written.isEmpty()); // the move itself is reported, by key name
        Tesselo::Logger::instance().setLoggingEnabled(false);
    }
};

QTEST_MAIN(tst_CredentialSettings)

#include "tst_credentialsettings.moc"
