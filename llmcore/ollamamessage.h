#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <variant>

namespace Tesselo::LLMCore {

// One object of an Ollama reply stream (or the whole reply when streaming is off).
class OllamaMessage
{
public:
    enum class Type { Generate = 0, Chat = 1 };

    struct GenerateResponse
    {
        QString response;
        QList<int> context; // only on the final object
    };

    struct ChatResponse
    {
        QString role;
        QString content;
    };

    struct Metrics
    {
        qint64 totalDuration = 0;
        qint64 loadDuration = 0;
        qint64 promptEvalCount = 0;
        qint64 promptEvalDuration = 0;
        qint64 evalCount = 0;
        qint64 evalDuration = 0;
    };

    QString model;
    QDateTime createdAt;
    std::variant<GenerateResponse, ChatResponse> response;
    bool done = false;
    QString doneReason;
    QString error;
    Metrics metrics;

    // Reads the first complete JSON line of data.
    static OllamaMessage fromJson(const QByteArray &data, Type type);
    // Reads an object that has already been parsed; an empty object is an invalid response.
    static OllamaMessage fromJsonObject(const QJsonObject &object, Type type);
    // Reads only what a stream reader uses (the text, done, done_reason and error) and leaves
    // the rest empty: a long stream need not pay for dates and metrics nobody reads. `json`, the
    // text the object was parsed from (when known), spares looking up keys it cannot hold.
    static OllamaMessage
    fromStreamChunk(const QJsonObject &object, Type type, QByteArrayView json = {});
    static QJsonObject parseJsonFromData(const QByteArray &data);

    QString getContent() const;
    bool hasError() const;
};

} // namespace Tesselo::LLMCore
