#pragma once

#include "llmcore/logger.h"
#include "settings/generalsettings.h"

#include <QStringList>

namespace TestSupport {

// Collects what the plug-in logs while the object lives, without the "[Tesselo] " prefix, with
// logging switched on. The logger's previous sink is restored afterwards.
class LogCapture
{
public:
    LogCapture()
        : previous(Tesselo::Logger::instance().sink())
    {
        // The general settings set the logger from the stored "Enable Logging" switch when they
        // are first built, which code under test may only do mid-test: build them first, so the
        // switch turned on here stays on.
        Tesselo::Settings::generalSettings();
        Tesselo::Logger::instance().setLoggingEnabled(true);
        Tesselo::Logger::instance().setSink([this](const QStringList &written, bool silent) {
            for (const QString &line : written) {
                const QString text = line.startsWith(prefix()) ? line.mid(prefix().size()) : line;
                lines.append(text);
                if (!silent)
                    flashing.append(text);
            }
        });
    }
    ~LogCapture() { Tesselo::Logger::instance().setSink(previous); }

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    int count(const QString &line) const { return int(lines.count(line)); }
    bool contains(const QString &line) const { return lines.contains(line); }
    bool containsStartingWith(const QString &start) const
    {
        for (const QString &line : lines) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }
    QString all() const { return lines.join(QLatin1Char('\n')); }

    QStringList lines;
    QStringList flashing; // the lines written to draw the user's attention

private:
    static QString prefix() { return QStringLiteral("[Tesselo] "); }

    Tesselo::Logger::Sink previous;
};

} // namespace TestSupport
