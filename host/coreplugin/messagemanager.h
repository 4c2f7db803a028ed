#pragma once

#include <QObject>
#include <QStringList>

namespace Core {

// Lines for the General Messages output pane. A silent write appends without drawing
// attention; a flashing write also makes the pane's button flash. The host can also write every
// line to stderr (<coreplugin/host/messagelog.h>).
class MessageManager : public QObject
{
    Q_OBJECT

public:
    static MessageManager *instance();

    static void writeSilently(const QString &message);
    static void writeFlashing(const QString &message);
    static void writeSilently(const QStringList &messages);
    static void writeFlashing(const QStringList &messages);

signals:
    // One emission per write call; a list write is one emission holding all its lines.
    void messagesWritten(const QStringList &lines, bool flash);

private:
    MessageManager() = default;
    void write(const QStringList &lines, bool flash);
};

} // namespace Core
