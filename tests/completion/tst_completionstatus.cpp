// The status the completion server feeds, where requests overlap and end in every order.

#include "completion/completionstatus.h"

#include <QSignalSpy>
#include <QtTest>

using Tesselo::CompletionStatus;

// Each test drives a fresh status through start, success, failure and cancel calls, naming
// requests by id, and moves time by hand through m_now.
class tst_CompletionStatus : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_now = 1000;
        m_status = std::make_unique<CompletionStatus>();
        // The clock reads m_now through the captured this, so adding to m_now later moves the
        // status's time without any real waiting.
        m_status->setClock([this] { return m_now; });
    }

    void overlappingRequestsKeepItRunningUntilTheLastEnds()
    {
        // a starts at 1000, b at 1400, and the time is 2100 when the waits are read.
        m_status->requestStarted("a");
        m_now += 400;
        m_status->requestStarted("b");
        m_now += 700;
        // The wait shown is the newest request's.
        QCOMPARE(m_status->runningForMs(), 700);

        m_status->requestSucceeded("b");
        QCOMPARE(m_status->state(), CompletionStatus::State::Running);
        QCOMPARE(m_status->lastLatencyMs(), std::optional<qint64>(700));
        // With b ended, a is the newest one left, so the wait counts from its start again: 2100 -
        // 1000.
        QCOMPARE(m_status->runningForMs(), 1100);

        // Nothing runs after a ends, so its result settles the state and the wait drops to 0.
        m_status->requestFailed("a", "refused");
        QCOMPARE(m_status->state(), CompletionStatus::State::Failed);
        QCOMPARE(m_status->lastError(), QString("refused"));
        QCOMPARE(m_status->runningForMs(), 0);
    }

    void aRequestEndsOnceWhateverItsReplyDoesAfterwards()
    {
        QSignalSpy changes(m_status.get(), &CompletionStatus::changed);
        m_status->requestStarted("a");
        m_now += 250;
        m_status->requestSucceeded("a");
        // The rest of the reply aborted, the cancel of a request already answered.
        m_status->requestFailed("a", "Operation canceled");
        m_status->requestCancelled("a");
        m_status->requestSucceeded("a");
        QCOMPARE(m_status->state(), CompletionStatus::State::Idle);
        QCOMPARE(m_status->lastError(), QString());
        QCOMPARE(m_status->lastLatencyMs(), std::optional<qint64>(250));
        // One signal for the start and one for the first success; the three late calls add none.
        QCOMPARE(changes.count(), 2);
    }

    void aCancelNeitherClearsNorSetsTheError()
    {
        m_status->requestStarted("a");
        // A message of blanks only is replaced by a general text.
        m_status->requestFailed("a", "  ");
        QCOMPARE(m_status->lastError(), QString("The request failed."));
        m_status->requestStarted("b");
        // With nothing left running, the state falls back to the earlier failure, message
        // included.
        m_status->requestCancelled("b");
        QCOMPARE(m_status->state(), CompletionStatus::State::Failed);
        QCOMPARE(m_status->lastError(), QString("The request failed."));
        m_status->requestStarted("c");
        m_status->requestSucceeded("c");
        QCOMPARE(m_status->state(), CompletionStatus::State::Idle);
        QCOMPARE(m_status->lastError(), QString());
    }

private:
    qint64 m_now = 0;
    std::unique_ptr<CompletionStatus> m_status;
};

QTEST_GUILESS_MAIN(tst_CompletionStatus)

#include "tst_completionstatus.moc"
