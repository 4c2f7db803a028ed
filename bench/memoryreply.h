#pragma once

#include <QNetworkReply>

// A network reply fed from memory, so parsing can be measured without the network stack.
class MemoryReply final : public QNetworkReply
{
public:
    explicit MemoryReply(const QUrl &url)
    {
        setUrl(url);
        setOperation(QNetworkAccessManager::PostOperation);
        open(QIODevice::ReadOnly);
    }

    void feed(const QByteArray &bytes)
    {
        m_data.append(bytes);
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
        return QNetworkReply::bytesAvailable() + (m_data.size() - m_position);
    }
    bool canReadLine() const override
    {
        return QNetworkReply::canReadLine() || m_data.indexOf('\n', m_position) >= 0;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_data.size() - m_position));
        if (count <= 0)
            return isFinished() ? -1 : 0;
        memcpy(data, m_data.constData() + m_position, size_t(count));
        m_position += count;
        // Once everything fed has been read, start over in the same memory, as a socket buffer
        // would; a single large feed is read in place, without copies.
        if (m_position == m_data.size()) {
            m_data.resize(0);
            m_position = 0;
        }
        return count;
    }

private:
    QByteArray m_data;
    qsizetype m_position = 0;
};
