/*
 * Follows requests from start to end in m_running and derives the state from that and the last
 * error. Success and drop share requestAnswered(); failure and cancel remove the request
 * themselves. A report of an end counts only while the id is in m_running, so a second one changes
 * nothing. changed() is emitted last, when the fields agree.
 */
#include "completionstatus.h"

#include "llmcore/tesselotr.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace Tesselo {

namespace {

qint64 steadyNowMs()
{
    // Counts from the first call, which is enough: only differences between two readings are used.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

} // namespace

CompletionStatus &CompletionStatus::instance()
{
    static CompletionStatus status;
    return status;
}

CompletionStatus::CompletionStatus() = default;

void CompletionStatus::requestStarted(const QString &requestId)
{
    m_running.insert(requestId, now());
    emit changed();
}

void CompletionStatus::requestSucceeded(const QString &requestId)
{
    requestAnswered(requestId, {});
}

void CompletionStatus::requestDropped(const QString &requestId, const QString &reason)
{
    requestAnswered(requestId, QStringLiteral("dropped: ") + reason);
}

void CompletionStatus::requestAnswered(const QString &requestId, const QString &note)
{
    // A request ends once: what its reply does afterwards (the rest of a stream aborted, the
    // connection closed) says nothing new.
    const auto found = m_running.constFind(requestId);
    if (found == m_running.cend())
        return;
    // Worked out before the erase, which makes found invalid. Started at 1000 and answered at 1450
    // gives 450.
    m_lastLatencyMs = now() - found.value();
    m_running.erase(found);
    m_lastError.clear();
    m_lastNote = note;
    emit changed();
}

void CompletionStatus::requestFailed(const QString &requestId, const QString &errorText)
{
    if (!m_running.remove(requestId))
        return;
    // Blank text is replaced because state() takes an empty error for no failure.
    m_lastError
        = errorText.trimmed().isEmpty() ? Tr::tr("The request failed.") : errorText.trimmed();
    emit changed();
}

void CompletionStatus::requestCancelled(const QString &requestId)
{
    if (m_running.remove(requestId))
        emit changed();
}

CompletionStatus::State CompletionStatus::state() const
{
    if (isRunning())
        return State::Running;
    return m_lastError.isEmpty() ? State::Idle : State::Failed;
}

qint64 CompletionStatus::runningForMs() const
{
    if (m_running.isEmpty())
        return 0;
    // The newest request has the largest start: with starts 1000 and 1600, the wait at 2000 is
    // 400.
    const qint64 newestStart = *std::max_element(m_running.cbegin(), m_running.cend());
    // A clock put in by setClock() may be behind the stored start times.
    return std::max<qint64>(0, now() - newestStart);
}

void CompletionStatus::reset()
{
    // Late reports of the requests forgotten here find no id and are ignored.
    m_running.clear();
    m_lastError.clear();
    m_lastNote.clear();
    m_lastLatencyMs.reset();
    emit changed();
}

void CompletionStatus::setClock(std::function<qint64()> nowMs)
{
    m_clock = std::move(nowMs);
}

qint64 CompletionStatus::now() const
{
    return m_clock ? m_clock() : steadyNowMs();
}

} // namespace Tesselo
