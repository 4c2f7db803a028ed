#pragma once

#include <QStringList>

namespace Tesselo::Cli {

// What the plug-in's code logs while the tool runs, and what it writes to the host's General
// Messages: with --verbose printed on stderr, otherwise dropped. No failure is read from these
// lines: the plug-in's paths hand their reasons to the tool as values.
class ToolLog
{
public:
    static ToolLog &instance();

    // Builds the general settings first: they set the logger from the stored "Enable Logging"
    // switch when they are made, which must not change what the tool does with the lines later.
    void install(bool verbose);

private:
    ToolLog() = default;
    void take(const QStringList &lines);

    bool m_verbose = false;
};

} // namespace Tesselo::Cli
