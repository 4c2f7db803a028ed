#pragma once

#include "tesselo_global.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace Tesselo {

// The plug-in's one diagnostic channel. Lines carry the "[Tesselo] " prefix and go to the sink
// the plug-in sets at start (the host's General Messages pane); log() and logMessages() write
// only while logging is enabled, so callers may log without checking.
//
// The core knows nothing of the host: until a sink is set, lines are dropped, except that
// reportError always writes to the Qt warning channel as well.
class TESSELO_EXPORT Logger : public QObject
{
    Q_OBJECT

public:
    // Receives the prefixed lines of one call; `silent` false asks the sink to draw attention.
    using Sink = std::function<void(const QStringList &lines, bool silent)>;

    static Logger &instance();

    void setSink(const Sink &sink);
    Sink sink() const { return m_sink; }

    void setLoggingEnabled(bool enable);
    bool isLoggingEnabled() const;

    void log(const QString &message, bool silent = true);
    void logMessages(const QStringList &messages, bool silent = true);

    // A failure the user must hear of whether logging is on or not (a credential store that
    // cannot keep keys, say): always written, flashing, and to the Qt warning channel.
    void reportError(const QString &message);

private:
    Logger() = default;

    void write(const QStringList &lines, bool silent);

    bool loggingEnabled = false;
    Sink m_sink;
};

} // namespace Tesselo
