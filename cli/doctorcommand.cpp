/*
 * Runs the setup checks and prints them for people or as one JSON document. run() narrows and
 * bounds a SetupCheck from the options, connects its signals, starts it and then sits in a
 * ServerWait until the finished handler hands over the exit status. Text goes out check by check
 * through line(); JSON waits for the end.
 */
#include "doctorcommand.h"

#include "invocation.h"
#include "serverwait.h"
#include "terminal.h"

#include "diagnostics/setupcheck.h"

#include <QJsonDocument>

namespace Tesselo::Cli {

using Diagnostics::CheckResult;
using Diagnostics::SetupCheck;

QString DoctorCommand::line(const CheckResult &result)
{
    const QString verdict = Diagnostics::statusName(result.status).toUpper();
    QString text = verdict + QStringLiteral("  ") + result.title;
    const QString detail = result.detail.trimmed();
    if (!detail.isEmpty()) {
        // Lines after the first start under the title: "PASS" is 4 wide, and with the two spaces
        // the indent is 6.
        const QString indent(verdict.size() + 2, QLatin1Char(' '));
        text += QStringLiteral(" - ")
                + QString(detail).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    }
    return text + QLatin1Char('\n');
}

int DoctorCommand::run(const Invocation &invocation)
{
    SetupCheck check;
    // Both options, or neither, check both.
    if (invocation.completion != invocation.chat)
        check.setTargets(invocation.completion ? SetupCheck::Targets::CompletionOnly
                                               : SetupCheck::Targets::ChatOnly);
    if (invocation.timeoutSeconds > 0)
        check.setTimeoutMs(invocation.timeoutMs(0));

    // Declared after check, so destroyed before it; the connections below have wait as their
    // context and end with it.
    ServerWait wait(QStringLiteral("Checking the setup"), overallTimeoutMs);
    wait.setTimeoutMessage(QStringLiteral("the checks did not finish within %1 s"));
    wait.setCancel([&check] { check.cancel(); });

    // With --json nothing may be printed here, or standard output would hold more than the one
    // document.
    QObject::connect(&check, &SetupCheck::checkFinished, &wait, [&](const CheckResult &result) {
        if (!invocation.json)
            Terminal::out(line(result));
    });
    QObject::connect(&check, &SetupCheck::finished, &wait, [&](bool allPassed) {
        if (invocation.json) {
            Terminal::out(
                QString::fromUtf8(QJsonDocument(check.toJson()).toJson(QJsonDocument::Indented)));
        } else {
            const QList<CheckResult> results = check.results();
            const auto count = [&results](CheckResult::Status status) {
                return std::count_if(results.cbegin(), results.cend(), [status](const auto &r) {
                    return r.status == status;
                });
            };
            const qsizetype failed = count(CheckResult::Status::Fail);
            const qsizetype skipped = count(CheckResult::Status::Skip);
            // Skipped checks count in the total but not as failures: 10 results with 2 failed and
            // 1 skipped give "2 of 10 checks failed (1 skipped)".
            QString summary
                = failed == 0
                      ? QStringLiteral("All checks passed")
                      : QStringLiteral("%1 of %2 checks failed").arg(failed).arg(results.size());
            if (skipped > 0)
                summary += QStringLiteral(" (%1 skipped)").arg(skipped);
            Terminal::out(QLatin1Char('\n') + summary + QStringLiteral(".\n"));
        }
        wait.finish(allPassed ? ExitCode::success : ExitCode::failure);
    });

    check.start();
    return wait.exec();
}

} // namespace Tesselo::Cli
