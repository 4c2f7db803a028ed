#pragma once

#include <QObject>
#include <QStringList>

namespace Tesselo {

// The plug-in's one diagnostic channel: lines go to the host's General Messages pane with the
// "[Tesselo] " prefix, and only while logging is enabled, so callers may log without checking.
class Logger : public QObject
{
    Q_OBJECT

public:
    static Logger &instance();

    void setLoggingEnabled(bool enable);
    bool isLoggingEnabled() const;

    void log(const QString &message, bool silent = true);
    void logMessages(const QStringList &messages, bool silent = true);

private:
    Logger() = default;

    bool loggingEnabled = false;
};

} // namespace Tesselo
