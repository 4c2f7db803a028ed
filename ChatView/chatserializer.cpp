/*
 * Writes a conversation to an indented JSON file and reads it back into a chat model. Saving makes
 * sure the directory exists, turns the model's messages into one root object, and hands the bytes
 * to a save file that replaces the old one only on commit. Loading goes through parsing, the
 * version check and the role check before the model is touched, so a refused file leaves the
 * current conversation as it was. Both directions return an error text for the caller to show
 * instead of throwing.
 */
#include "chatserializer.h"

#include "llmcore/filewriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace Tesselo::Chat {

const QString ChatSerializer::VERSION = QStringLiteral("0.1");

SerializationResult ChatSerializer::saveToFile(const ChatModel *model, const QString &filePath)
{
    // This has to come before the open: QSaveFile puts its temporary file beside the target and
    // does not create missing directories.
    if (!ensureDirectoryExists(filePath))
        return Utils::make_unexpected(QStringLiteral("Failed to create directory structure"));

    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The system's reason after the path: what the user can act on.
        return Utils::make_unexpected(QStringLiteral("Failed to open file for writing: %1: %2")
                                          .arg(filePath, file.errorString()));
    }

    const QByteArray data = QJsonDocument(serializeChat(model)).toJson(QJsonDocument::Indented);
    // Without a commit the temporary file is removed and the old file stays.
    if (const auto written = LLMCore::writeAndCommit(file, data); !written)
        return Utils::make_unexpected(
            QStringLiteral("Failed to write to file: %1").arg(written.error()));
    return {};
}

SerializationResult ChatSerializer::loadFromFile(ChatModel *model, const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return Utils::make_unexpected(QStringLiteral("Failed to open file for reading: %1: %2")
                                          .arg(filePath, file.errorString()));
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return Utils::make_unexpected(
            QStringLiteral("JSON parse error: %1").arg(parseError.errorString()));
    }

    // A root that is an array gives an empty object here, so its version reads as an empty string
    // and the next check refuses it.
    const QJsonObject root = document.object();
    const QString version = root.value(QLatin1String("version")).toString();
    if (!validateVersion(version))
        return Utils::make_unexpected(QStringLiteral("Unsupported version: %1").arg(version));

    QString reason;
    if (!deserializeChat(model, root, &reason))
        return Utils::make_unexpected(
            QStringLiteral("Failed to deserialize chat data: %1").arg(reason));
    return {};
}

QJsonObject ChatSerializer::serializeMessage(const ChatModel::Message &message)
{
    QJsonObject json{{"role", int(message.role)},
                     {"content", message.content},
                     {"tokenCount", message.tokenCount},
                     {"id", message.id}};
    // Written only when true; a message without the key reads back as not stopped.
    if (message.stopped)
        json.insert("stopped", true);
    return json;
}

ChatModel::Message ChatSerializer::deserializeMessage(const QJsonObject &json)
{
    ChatModel::Message message;
    // The cast checks nothing itself: deserializeChat has already refused numbers outside the
    // enum. A missing role becomes 0.
    message.role = ChatModel::ChatRole(json.value(QLatin1String("role")).toInt(0));
    message.content = json.value(QLatin1String("content")).toString();
    message.tokenCount = json.value(QLatin1String("tokenCount")).toInt(0);
    message.id = json.value(QLatin1String("id")).toString();
    message.stopped = json.value(QLatin1String("stopped")).toBool(false);
    return message;
}

QJsonObject ChatSerializer::serializeChat(const ChatModel *model)
{
    QJsonArray messages;
    for (const ChatModel::Message &message : model->getChatHistory())
        messages.append(serializeMessage(message));
    return {{"version", VERSION}, {"messages", messages}, {"totalTokens", model->totalTokens()}};
}

bool ChatSerializer::deserializeChat(ChatModel *model, const QJsonObject &json, QString *reason)
{
    const QJsonArray array = json.value(QLatin1String("messages")).toArray();
    QList<ChatModel::Message> messages;
    messages.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // A role is one of the three numbers; anything else (text, 5, 1.5) is no message of ours.
        const QJsonValue role = array.at(i).toObject().value(QLatin1String("role"));
        // toInt(-1) gives -1 for a number that is not whole, so 1.5 fails the equality, while 5
        // passes it and fails the range. A missing role is accepted.
        const bool known
            = role.isUndefined()
              || (role.isDouble() && role.toDouble() == role.toInt(-1)
                  && role.toInt() >= ChatModel::System && role.toInt() <= ChatModel::Assistant);
        if (!known) {
            // QJsonDocument takes only an array or object at its top, so the value is wrapped in
            // an array and the brackets are cut off again: 1.5 becomes [1.5], then 1.5. The
            // message number counts from 1.
            if (reason) {
                *reason = QStringLiteral("message %1 has an unknown role: %2")
                              .arg(i + 1)
                              .arg(QString::fromUtf8(QJsonDocument(QJsonArray{role})
                                                         .toJson(QJsonDocument::Compact)
                                                         .chopped(1)
                                                         .sliced(1)));
            }
            return false;
        }
        messages.append(deserializeMessage(array.at(i).toObject()));
    }

    // Cleared only once every message has passed; a bad role in the last one still returns with
    // the model unchanged.
    model->clear();
    for (const ChatModel::Message &message : std::as_const(messages)) {
        // The message must be in the model before markStopped can refer to it by its id.
        model->addMessage(message.content, message.role, message.id);
        if (message.stopped)
            model->markStopped(message.id);
    }
    return true;
}

bool ChatSerializer::ensureDirectoryExists(const QString &filePath)
{
    const QDir directory = QFileInfo(filePath).absoluteDir();
    // mkpath with "." creates the directory itself along with any missing parents.
    return directory.exists() || directory.mkpath(QStringLiteral("."));
}

bool ChatSerializer::validateVersion(const QString &version)
{
    // An exact text match, so "0.10" is refused as well as a missing version.
    return version == VERSION;
}

} // namespace Tesselo::Chat
