#pragma once

#include "chatmodel.h"

#include <utils/expected.h>

#include <QJsonObject>
#include <QString>

namespace Tesselo::Chat {

// Saving or loading: done, or the reason it failed (the texts of the history file format).
using SerializationResult = Utils::expected_str<void>;

// Chat history files: one JSON object with the format's "version", the "messages" oldest first
// and the "totalTokens" when written. Token counts are not read back: the model estimates every
// loaded message again.
class TESSELO_EXPORT ChatSerializer
{
public:
    static const QString VERSION;

    // Writes through a temporary file renamed over the target only once written whole and
    // flushed, so a failed save leaves the previous file as it was. A failure's reason carries
    // the system's ("No space left on device").
    static SerializationResult saveToFile(const ChatModel *model, const QString &filePath);
    // Changes the model only once the file has been read and accepted.
    static SerializationResult loadFromFile(ChatModel *model, const QString &filePath);

    static QJsonObject serializeMessage(const ChatModel::Message &message);
    static ChatModel::Message deserializeMessage(const QJsonObject &json);
    static QJsonObject serializeChat(const ChatModel *model);
    // Refuses (false, the model untouched, `reason` telling why) a message whose role is not
    // one of the three.
    static bool
    deserializeChat(ChatModel *model, const QJsonObject &json, QString *reason = nullptr);

    static bool ensureDirectoryExists(const QString &filePath);
    static bool validateVersion(const QString &version);
};

} // namespace Tesselo::Chat
