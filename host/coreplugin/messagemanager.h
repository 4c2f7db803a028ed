#pragma once

#include <QObject>
#include <QStringList>

namespace Core {

// Lines for the General Messages output pane. A silent write appends without drawing
// attention; a flashing write also makes the pane's button flash. With stderr logging on
// (--log-to-stderr or TESSELO_HOST_LOG_STDERR=1) every line is also written to stderr.
class MessageManager : public QObject
{
    Q_OBJECT

public:
    static MessageManager *instance();

    static void writeSilently(const QString &message);
    static void writeFlashing(const QString &message);
    static void writeSilently(const QStringList &messages);
    static void writeFlashing(const QStringList &messages);

    static void setLogToStderr(bool enabled);
    static bool logToStderr();

    // Every line written so far (the newest maxHistory()), so a pane made later shows them.
    static QStringList history();
    static int maxHistory() { return 10000; }

signals:
    // One emission per write call; a list write is one emission holding all its lines.
    void messagesWritten(const QStringList &lines, bool flash);

private:
    MessageManager();
    void write(const QStringList &lines, bool flash);

    bool m_logToStderr = false;
    QStringList m_history;
};

} // namespace Core
