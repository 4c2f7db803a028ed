#include "credentialstore.h"

#include "generalsettings.h"

#include "llmcore/logger.h"
#include "llmcore/providersmanager.h"

#include <qt6keychain/keychain.h>
#include <utils/aspects.h>
#include <utils/qtcsettings.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace Tesselo::Settings {

namespace {

// Whether a provider in use sends a key it must have: only then does a store that cannot be
// reached matter to the user.
bool keyNeededNow()
{
    const auto needsKey = [](const QString &providerName) {
        const LLMCore::Provider *provider
            = LLMCore::ProvidersManager::instance()->getProviderByName(providerName);
        return provider && provider->description().key && provider->description().key->required;
    };
    const GeneralSettings &general = generalSettings();
    return needsKey(general.ccProvider.expandedValue())
           || needsKey(general.caProvider.expandedValue());
}

void logFailure(const QString &message)
{
    // The logger is silent unless logging is on; a store that cannot be reached must still be
    // diagnosable when a key is needed, so it then also goes to the Qt warning channel. Neither
    // ever carries a value.
    Logger::instance().log(message, true);
    if (keyNeededNow())
        qWarning("Tesselo: %s", qPrintable(message));
}

QString describe(QKeychain::Job *job)
{
    const QString text = job->errorString();
    return text.isEmpty() ? QStringLiteral("error %1").arg(int(job->error())) : text;
}

} // namespace

CredentialStore::CredentialStore()
{
    if (auto app = QCoreApplication::instance()) {
        // Async writes still in flight when the IDE quits would otherwise be dropped.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { waitForPendingWrites(); });
    }
}

CredentialStore &CredentialStore::instance()
{
    static CredentialStore store;
    return store;
}

QString CredentialStore::serviceName()
{
    return QStringLiteral("Tesselo");
}

QStringList CredentialStore::secretKeys()
{
    // The keys the registered providers name, in registry order, then the pages' own.
    QStringList keys;
    const auto &providers = *LLMCore::ProvidersManager::instance();
    for (const QString &name : providers.providersNames()) {
        const LLMCore::Provider *provider = providers.getProviderByName(name);
        if (const auto &key = provider->description().key; key && !keys.contains(key->setting))
            keys.append(key->setting);
    }
    keys.append({QStringLiteral("Tesselo.apiKey"), QStringLiteral("Tesselo.chatApiKey")});
    return keys;
}

void CredentialStore::prepareForSettings()
{
    CredentialStore &store = instance();
    if (store.m_loaded || store.m_loading)
        return;
    const Utils::QtcSettings *settings = Utils::BaseAspect::qtcSettings();
    for (const QString &key : secretKeys()) {
        if (settings && settings->contains(Utils::keyFromString(key))) {
            store.load();
            return;
        }
    }
}

void CredentialStore::load()
{
    // A call from inside the running read's event loop returns at once instead of nesting.
    if (m_loaded || (m_loading && !m_readingInBackground))
        return;
    if (m_loading) {
        // A read started in the background is answered within its bound: wait for it.
        QEventLoop loop;
        connect(this, &CredentialStore::loaded, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    QHash<QString, ReadResult> results;
    bool answered = false;
    QEventLoop loop;
    startLoad([&](const QHash<QString, ReadResult> &read) {
        results = read;
        answered = true;
        loop.quit();
    });
    if (!answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    finishLoad(results);
}

void CredentialStore::loadInBackground()
{
    if (m_loaded || m_loading)
        return;
    m_readingInBackground = true;
    startLoad([this](const QHash<QString, ReadResult> &read) {
        m_readingInBackground = false;
        finishLoad(read);
    });
}

void CredentialStore::startLoad(const std::function<void(const QHash<QString, ReadResult> &)> &done)
{
    m_loading = true;
    // The general settings switch the logger on or off; they must be read before a failure
    // here is logged, or it would be dropped for a user who has logging on.
    generalSettings();
    const QStringList keys = secretKeys();
    m_read = QSet<QString>(keys.cbegin(), keys.cend());
    startRead(keys, defaultTimeoutMs, this, done);
}

void CredentialStore::finishLoad(const QHash<QString, ReadResult> &results)
{
    bool failed = false;
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        // A write made while the read was running is newer than what the read found.
        if (it->status == Status::Found && !m_values.contains(it.key()))
            m_values.insert(it.key(), it->value);
        failed = failed || it->status == Status::Failed;
    }
    setAvailable(!failed);
    m_loading = false;
    m_loaded = true;
    emit loaded();
}

QString CredentialStore::value(const QString &key)
{
    load();
    if (m_values.contains(key))
        return m_values.value(key);
    // A key read before is known; one registered since the start-up read is read now.
    if (!m_loaded || m_read.contains(key))
        return {};
    const ReadResult result = readFromStore({key}, defaultTimeoutMs).value(key);
    if (result.status != Status::Failed)
        m_read.insert(key);
    if (result.status == Status::Found) {
        m_values.insert(key, result.value);
        return result.value;
    }
    return {};
}

QHash<QString, CredentialStore::ReadResult> CredentialStore::readFromStore(const QStringList &keys,
                                                                           int timeoutMs)
{
    QHash<QString, ReadResult> results;
    bool answered = false;
    // The loop and the guard die with this call; a job that answers after the bound has passed
    // then finds no receiver and only deletes itself.
    QEventLoop loop;
    QObject guard;
    startRead(keys, timeoutMs, &guard, [&](const QHash<QString, ReadResult> &read) {
        results = read;
        answered = true;
        loop.quit();
    });
    if (!answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return results;
}

void CredentialStore::startRead(const QStringList &keys,
                                int timeoutMs,
                                QObject *context,
                                const std::function<void(const QHash<QString, ReadResult> &)> &done)
{
    struct Read
    {
        QHash<QString, ReadResult> results;
        qsizetype pending = 0;
        bool finished = false;
        // Keys by reason, so that one store that cannot be reached gives one line, not five.
        QMap<QString, QStringList> failures;
        std::function<void(const QHash<QString, ReadResult> &)> done;
        QStringList keys;
        int timeoutMs = 0;
    };
    const auto read = std::make_shared<Read>();
    read->done = done;
    read->keys = keys;
    read->timeoutMs = timeoutMs;
    for (const QString &key : keys)
        read->results.insert(key, ReadResult{Status::Failed, {}});
    if (keys.isEmpty()) {
        done(read->results);
        return;
    }
    if (!QCoreApplication::instance()) {
        logFailure(QStringLiteral("Credential store not read: no application event loop"));
        done(read->results);
        return;
    }

    // Once, when every key has been answered or the bound has passed.
    const auto finish = [read, context] {
        if (read->finished)
            return;
        read->finished = true;
        if (read->pending > 0) {
            QStringList unanswered;
            for (const QString &key : std::as_const(read->keys)) {
                if (read->results.value(key).status == Status::Failed
                    && !std::any_of(
                        read->failures.cbegin(),
                        read->failures.cend(),
                        [&key](const QStringList &failed) { return failed.contains(key); })) {
                    unanswered << key;
                }
            }
            read->failures[QStringLiteral("no answer within %1 ms").arg(read->timeoutMs)]
                << unanswered;
        }
        for (auto it = read->failures.cbegin(); it != read->failures.cend(); ++it) {
            logFailure(QStringLiteral("Credential store could not be read (%1); these API keys "
                                      "read as empty: %2")
                           .arg(it.key(), it.value().join(QStringLiteral(", "))));
        }
        // Not from inside a job's answer: what runs on the results may read the store again, and
        // the store takes a new job only once this one's answer has returned.
        QMetaObject::invokeMethod(
            context, [read] { read->done(read->results); }, Qt::QueuedConnection);
    };

    read->pending = keys.size();
    for (const QString &key : keys) {
        auto job = new QKeychain::ReadPasswordJob(serviceName());
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        QObject::connect(
            job, &QKeychain::Job::finished, context, [read, key, finish](QKeychain::Job *answered) {
                if (read->finished)
                    return;
                auto readJob = static_cast<QKeychain::ReadPasswordJob *>(answered);
                ReadResult &result = read->results[key];
                switch (readJob->error()) {
                case QKeychain::NoError:
                    result = ReadResult{Status::Found, readJob->textData()};
                    break;
                case QKeychain::EntryNotFound:
                    result = ReadResult{Status::NotFound, {}};
                    break;
                default:
                    read->failures[describe(readJob)] << key;
                    break;
                }
                if (--read->pending == 0)
                    finish();
            });
        job->start();
    }
    QTimer::singleShot(timeoutMs, context, finish);
}

void CredentialStore::setValue(const QString &key, const QString &value)
{
    m_values.insert(key, value);
    if (m_writing.contains(key)) {
        m_queued.insert(key, value);
        return;
    }
    startWrite(key, value);
}

void CredentialStore::startWrite(const QString &key, const QString &value)
{
    if (!QCoreApplication::instance()) {
        logFailure(QStringLiteral("Credential store not written for \"%1\": no application "
                                  "event loop")
                       .arg(key));
        setAvailable(false);
        if (!value.isEmpty())
            reportLostKey();
        emit writeFinished(key, false);
        return;
    }

    QKeychain::Job *job = nullptr;
    if (value.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(serviceName());
    } else {
        auto writeJob = new QKeychain::WritePasswordJob(serviceName());
        writeJob->setTextData(value);
        job = writeJob;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    m_writing.insert(key);
    const bool removing = value.isEmpty();
    connect(job, &QKeychain::Job::finished, this, [this, key, removing](QKeychain::Job *done) {
        const bool ok = done->error() == QKeychain::NoError
                        || (removing && done->error() == QKeychain::EntryNotFound);
        if (!ok) {
            logFailure(QStringLiteral("Credential store could not %1 \"%2\": %3")
                           .arg(removing ? QStringLiteral("remove") : QStringLiteral("store"),
                                key,
                                describe(done)));
        }
        setAvailable(ok);
        if (!ok && !removing)
            reportLostKey();
        m_writing.remove(key);
        if (m_queued.contains(key)) {
            const QString next = m_queued.take(key);
            startWrite(key, next);
        }
        emit writeFinished(key, ok);
    });
    job->start();
}

void CredentialStore::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit availabilityChanged(available);
}

void CredentialStore::reportLostKey()
{
    // Once per process: the user needs to hear it, not once for every key or keystroke.
    if (m_lostKeyReported)
        return;
    m_lostKeyReported = true;
    Logger::instance().reportError(QStringLiteral("the desktop's credential store is not "
                                                  "available: keys are kept until Tesselo Host "
                                                  "exits"));
}

bool CredentialStore::setValueAndWait(const QString &key, const QString &value)
{
    bool success = false;
    bool answered = false;
    QEventLoop loop;
    QObject guard;
    connect(this, &CredentialStore::writeFinished, &guard, [&](const QString &done, bool ok) {
        // Only the answer to this value counts, not one to an earlier write of the same key.
        if (done == key && !m_writing.contains(key)) {
            success = ok;
            answered = true;
            loop.quit();
        }
    });
    setValue(key, value);
    if (!answered) {
        QTimer::singleShot(defaultTimeoutMs, &guard, [&loop] { loop.quit(); });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!answered) {
        logFailure(QStringLiteral("Credential store gave no answer within %1 ms when storing "
                                  "\"%2\"")
                       .arg(defaultTimeoutMs)
                       .arg(key));
        // A store that does not answer keeps nothing either; a late answer says otherwise.
        setAvailable(false);
        if (!value.isEmpty())
            reportLostKey();
    }
    return success;
}

bool CredentialStore::waitForPendingWrites()
{
    if (m_writing.isEmpty())
        return true;
    if (!QCoreApplication::instance())
        return false;
    QEventLoop loop;
    QObject guard;
    connect(this, &CredentialStore::writeFinished, &guard, [&] {
        if (m_writing.isEmpty())
            loop.quit();
    });
    QTimer::singleShot(defaultTimeoutMs, &guard, [&loop] { loop.quit(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_writing.isEmpty();
}

} // namespace Tesselo::Settings
