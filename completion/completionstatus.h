#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace Tesselo {

// What code completion is doing, as the status bar shows it: whether a request is waiting for
// its model, since when, how long the last completion took, and why the last request failed.
// The completion server feeds it from the real request road; anything may read it.
//
// A failure stays the last error until a request succeeds; a request the user abandoned (a
// cursor move, a newer request) is neither a success nor an error.
class CompletionStatus : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Running, Failed };

    static CompletionStatus &instance();

    CompletionStatus();

    void requestStarted(const QString &requestId);
    void requestSucceeded(const QString &requestId);
    void requestFailed(const QString &requestId, const QString &errorText);
    void requestCancelled(const QString &requestId);
    // The model answered, but its suggestion was not worth showing: not an error.
    void requestDropped(const QString &requestId, const QString &reason);

    // Running while any request waits; otherwise Failed while a failure is the last word.
    State state() const;
    bool isRunning() const { return !m_running.isEmpty(); }
    // How long the newest running request has waited; 0 when none runs.
    qint64 runningForMs() const;
    QString lastError() const { return m_lastError; }
    std::optional<qint64> lastLatencyMs() const { return m_lastLatencyMs; }
    // What became of the last answered request's suggestion when it was not shown, as
    // "dropped: " and the reason; empty when it was shown.
    QString lastNote() const { return m_lastNote; }

    // Forgets everything: no request runs, no error, no latency.
    void reset();
    // The clock in milliseconds that waits and latencies are measured by; an empty function
    // restores the steady clock. For tests, which drive time instead of sleeping.
    void setClock(std::function<qint64()> nowMs);

signals:
    void changed();

private:
    qint64 now() const;
    void requestAnswered(const QString &requestId, const QString &note);

    std::function<qint64()> m_clock;
    // Start time of every request still waiting, by request id.
    QHash<QString, qint64> m_running;
    QString m_lastError;
    QString m_lastNote;
    std::optional<qint64> m_lastLatencyMs;
};

} // namespace Tesselo
