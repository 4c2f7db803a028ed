#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace Tesselo::Settings {

// The API keys live in the desktop's credential store (Secret Service through QtKeychain),
// never in the settings file. Entries are filed under the service "Tesselo" with the setting key
// as entry name.
//
// Reads block, but only for a short bound: a store that cannot be reached or does not answer in
// time reads as empty and the failure is logged. All keys the plug-in knows are read in one
// batch when a key is first needed (a request to a provider that sends one, a page showing the
// keys, a key being changed), never at start-up: a start, or a completion from a provider that
// needs no key, does not open the store. Writes are asynchronous and keep their order; the last
// value written for a key wins.
//
// No message written here ever contains a key's value.
class CredentialStore : public QObject
{
    Q_OBJECT

public:
    enum class Status { Found, NotFound, Failed };

    struct ReadResult
    {
        Status status = Status::NotFound;
        QString value;
    };

    static CredentialStore &instance();

    static QString serviceName();
    // Every setting key whose value is a secret: those the registered providers' descriptions
    // name, and the completion and chat pages' own.
    static QStringList secretKeys();

    // The value read from the store (the batch read first, if it has not run), or written since.
    // Keys the batch read did not cover (a provider registered after it, another key) are read
    // from the store on first request. Empty while the batch read is still running (only a call
    // made from inside that read's event loop can see this; loaded() follows).
    QString value(const QString &key);
    // Runs the batch read unless it has run; waits for one running in the background.
    void load();
    // Starts the batch read unless it has run, without waiting: loaded() tells when it is done.
    // For what shows the keys, which must not run an event loop while it is being built.
    void loadInBackground();
    bool isLoaded() const { return m_loaded; }
    // For a settings container with keys, before it is built: runs the batch read only when the
    // settings file still holds a plain key that the container will move into the store, so
    // that the read's event loop never runs inside the container's construction.
    static void prepareForSettings();

    // Stores the value asynchronously; an empty value removes the entry.
    void setValue(const QString &key, const QString &value);
    // Stores the value and waits (bounded) for the store's answer.
    bool setValueAndWait(const QString &key, const QString &value);
    // Waits (bounded) until every write started so far has been answered.
    bool waitForPendingWrites();

    // False once the store has failed to read or keep a key, true again once it has answered.
    // While it is false, keys entered are kept in memory only, until the process exits.
    bool isAvailable() const { return m_available; }

    // Reads straight from the store, bypassing what this object remembers.
    static QHash<QString, ReadResult> readFromStore(const QStringList &keys, int timeoutMs);

    static constexpr int defaultTimeoutMs = 2500;

signals:
    void loaded();
    void writeFinished(const QString &key, bool success);
    void availabilityChanged(bool available);

private:
    CredentialStore();

    void startLoad(const std::function<void(const QHash<QString, ReadResult> &)> &done);
    void finishLoad(const QHash<QString, ReadResult> &results);
    // Starts one job per key; done runs once, when every key has been answered or the bound has
    // passed (failures logged), unless the context has gone.
    static void startRead(const QStringList &keys,
                          int timeoutMs,
                          QObject *context,
                          const std::function<void(const QHash<QString, ReadResult> &)> &done);
    void startWrite(const QString &key, const QString &value);
    void setAvailable(bool available);
    void reportLostKey();

    QHash<QString, QString> m_values;
    QSet<QString> m_read; // the keys the store has answered for
    bool m_loaded = false;
    bool m_loading = false;
    bool m_readingInBackground = false;
    bool m_available = true;
    bool m_lostKeyReported = false;

    // Writes in flight per key, and the value to write once the running write has finished.
    QSet<QString> m_writing;
    QHash<QString, QString> m_queued;
};

} // namespace Tesselo::Settings
