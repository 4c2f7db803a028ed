#pragma once

#include <QStringList>

namespace Tesselo::Cli {

// What the plug-in's code logs while the tool runs, and what it writes to the host's General
// Messages. The plug-in's paths report a failure there and nowhere else (a request refused
// before it is sent, a file that did not open, a model listing that failed), so the tool reads
// the cause of a failure from these lines. With --verbose they are also printed on stderr.
class ToolLog
{
public:
    static ToolLog &instance();

    // Builds the general settings first: they set the logger from the stored "Enable Logging"
    // switch when they are made, which must not turn logging off again later.
    void install(bool verbose);

    // Where the lines logged from now on start; for linesSince().
    qsizetype mark() const { return m_total; }
    // The lines logged since `mark` (as many as are still kept), "[Tesselo] " taken off.
    QStringList linesSince(qsizetype mark) const;

    // A failure from the lines logged since `mark`: the ones that name an error, or else the
    // last line; empty when nothing was logged.
    QString failureSince(qsizetype mark) const;

private:
    ToolLog() = default;
    void take(const QStringList &lines);

    // The newest lines only: a long chat must not make the tool hold its whole log.
    static constexpr qsizetype maxLines = 2000;
    QStringList m_lines;
    qsizetype m_total = 0;
    bool m_verbose = false;
};

} // namespace Tesselo::Cli
