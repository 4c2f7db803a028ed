#include "setupcheck.h"

#include <QJsonArray>
#include <QTimer>

namespace Tesselo::Diagnostics {

QString statusName(CheckResult::Status status)
{
    switch (status) {
    case CheckResult::Status::Pass:
        return QStringLiteral("pass");
    case CheckResult::Status::Fail:
        return QStringLiteral("fail");
    case CheckResult::Status::Skip:
        break;
    }
    return QStringLiteral("skip");
}

// The checks themselves follow; until then a run finishes at once with nothing to report.
class SetupCheck::Run
{
};

SetupCheck::SetupCheck(QObject *parent)
    : QObject(parent)
{}

SetupCheck::~SetupCheck() = default;

void SetupCheck::setTargets(Targets targets)
{
    m_targets = targets;
}

void SetupCheck::setTimeoutMs(int ms)
{
    m_timeoutMs = ms;
}

void SetupCheck::start()
{
    m_results.clear();
    m_run = std::make_unique<Run>();
    QTimer::singleShot(0, this, [this] {
        if (!m_run)
            return;
        m_run.reset();
        emit finished(allPassed());
    });
}

void SetupCheck::cancel()
{
    m_run.reset();
}

bool SetupCheck::isRunning() const
{
    return m_run != nullptr;
}

QList<CheckResult> SetupCheck::results() const
{
    return m_results;
}

bool SetupCheck::allPassed() const
{
    for (const CheckResult &result : m_results) {
        if (result.status == CheckResult::Status::Fail)
            return false;
    }
    return true;
}

QJsonObject SetupCheck::toJson() const
{
    QJsonArray checks;
    for (const CheckResult &result : m_results) {
        QJsonObject check = result.figures;
        check.insert(QLatin1String("name"), result.name);
        check.insert(QLatin1String("title"), result.title);
        check.insert(QLatin1String("status"), statusName(result.status));
        check.insert(QLatin1String("detail"), result.detail);
        checks.append(check);
    }
    return {{QLatin1String("ok"), allPassed()}, {QLatin1String("checks"), checks}};
}

} // namespace Tesselo::Diagnostics
