#pragma once

#include <QNetworkReply>

// A network reply fed from memory, so parsing can be measured without the network stack. The
// whole body is handed over up front (shared, not copied) and made readable piece by piece, the
// way a socket buffer fills: making a piece readable costs next to nothing, so a reader is charged
// with its own work and not with a copy that a real reply would not make.
class MemoryReply final : public QNetworkReply
{
public:
    MemoryReply(const QUrl &url, const QByteArray &body)
        : m_body(body)
    {
        setUrl(url);
        setOperation(QNetworkAccessManager::PostOperation);
        open(QIODevice::ReadOnly);
    }

    // Makes the next `count` bytes of the body readable.
    void deliver(qsizetype count)
    {
        m_end = qMin(m_end + count, m_body.size());
        emit readyRead();
    }

    void finish()
    {
        setFinished(true);
        emit finished();
    }

    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return QNetworkReply::bytesAvailable() + (m_end - m_position);
    }
    bool canReadLine() const override
    {
        return QNetworkReply::canReadLine()
               || QByteArrayView(m_body).sliced(m_position, m_end - m_position).contains('\n');
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_end - m_position));
        if (count <= 0)
            return isFinished() ? -1 : 0;
        memcpy(data, m_body.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }

private:
    const QByteArray m_body;
    qsizetype m_end = 0;
    qsizetype m_position = 0;
};
