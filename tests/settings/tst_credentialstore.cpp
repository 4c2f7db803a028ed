#include "settings/credentialstore.h"
#include "support/keyring.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using Tesselo::Settings::CredentialStore;

namespace {

// Entries of this suite only, so that it can run beside suites that use the plug-in's keys.
const QString keyA = QStringLiteral("Tesselo.test.credentialStoreA");
const QString keyB = QStringLiteral("Tesselo.test.credentialStoreB");

// Asks the Secret Service through another client than ours, so that a value kept only in this
// process's memory cannot pass for a stored one.
QString lookupWithSecretTool(const QString &key)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"),
                QStringLiteral("server"),
                CredentialStore::serviceName(),
                QStringLiteral("user"),
                key});
    if (!tool.waitForFinished(10000))
        return QStringLiteral("<secret-tool did not finish>");
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

class tst_CredentialStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TESSELO_TEST_KEYRING"))
            QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
    }

    void cleanup()
    {
        CredentialStore::instance().setValueAndWait(keyA, {});
        CredentialStore::instance().setValueAndWait(keyB, {});
    }

    void storedValueIsReadBackFromTheStore_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("sk-or-v1-0123456789abcdef");
        QTest::newRow("spaces kept as typed") << QStringLiteral("  key with spaces  ");
        QTest::newRow("non-ASCII") << QStringLiteral("clé-ключ-鍵");
    }

    void storedValueIsReadBackFromTheStore()
    {
        QFETCH(QString, value);
        QVERIFY(CredentialStore::instance().setValueAndWait(keyA, value));

        const auto result = TestSupport::storedCredential(keyA);
        QCOMPARE(result.status, CredentialStore::Status::Found);
        QCOMPARE(result.value, value);
        QCOMPARE(CredentialStore::instance().value(keyA), value);
        if (!QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
            QCOMPARE(lookupWithSecretTool(keyA), value);
    }

    void emptyValueRemovesTheEntry()
    {
        QVERIFY(CredentialStore::instance().setValueAndWait(keyA, QStringLiteral("secret")));
        QVERIFY(CredentialStore::instance().setValueAndWait(keyA, {}));
        QCOMPARE(TestSupport::storedCredential(keyA).status, CredentialStore::Status::NotFound);
        QCOMPARE(CredentialStore::instance().value(keyA), QString());
        // Removing what is not there is no failure.
        QVERIFY(CredentialStore::instance().setValueAndWait(keyA, {}));
    }

    void lastOfQuickSuccessiveWritesWins()
    {
        // What a person typing into an auto-applied field produces: one write per keystroke.
        CredentialStore &store = CredentialStore::instance();
        const QString typed = QStringLiteral("sk-ant-typed");
        for (int length = 1; length <= typed.size(); ++length)
            store.setValue(keyA, typed.left(length));
        store.setValue(keyB, QStringLiteral("other"));
        QVERIFY(store.waitForPendingWrites());

        QCOMPARE(TestSupport::storedCredential(keyA).value, typed);
        QCOMPARE(TestSupport::storedCredential(keyB).value, QStringLiteral("other"));
    }

    void entriesAreKeptApartByKey()
    {
        QVERIFY(CredentialStore::instance().setValueAndWait(keyA, QStringLiteral("first")));
        QVERIFY(CredentialStore::instance().setValueAndWait(keyB, QStringLiteral("second")));
        const auto results
            = CredentialStore::readFromStore({keyA, keyB}, CredentialStore::defaultTimeoutMs);
        QCOMPARE(results.value(keyA).value, QStringLiteral("first"));
        QCOMPARE(results.value(keyB).value, QStringLiteral("second"));
    }
};

QTEST_GUILESS_MAIN(tst_CredentialStore)

#include "tst_credentialstore.moc"
