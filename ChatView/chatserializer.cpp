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
    if (!ensureDirectoryExists(filePath))
        return Utils::make_unexpected(QStringLiteral("Failed to create directory structure"));

    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return Utils::make_unexpected(
            QStringLiteral("Failed to open file for writing: %1").arg(filePath));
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
        return Utils::make_unexpected(
            QStringLiteral("Failed to open file for reading: %1").arg(filePath));
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return Utils::make_unexpected(
            QStringLiteral("JSON parse error: %1").arg(parseError.errorString()));
    }

    const QJsonObject root = document.object();
    const QString version = root.value(QLatin1String("version")).toString();
    if (!validateVersion(version))
        return Utils::make_unexpected(QStringLiteral("Unsupported version: %1").arg(version));

    if (!deserializeChat(model, root))
        return Utils::make_unexpected(QStringLiteral("Failed to deserialize chat data"));
    return {};
}

QJsonObject ChatSerializer::serializeMessage(const ChatModel::Message &message)
{
    return {{"role", int(message.role)},
            {"content", message.content},
            {"tokenCount", message.tokenCount},
            {"id", message.id}};
}

ChatModel::Message ChatSerializer::deserializeMessage(const QJsonObject &json)
{
    ChatModel::Message message;
    message.role = ChatModel::ChatRole(json.value(QLatin1String("role")).toInt(0));
    message.content = json.value(QLatin1String("content")).toString();
    message.tokenCount = json.value(QLatin1String("tokenCount")).toInt(0);
    message.id = json.value(QLatin1String("id")).toString();
    return message;
}

QJsonObject ChatSerializer::serializeChat(const ChatModel *model)
{
    QJsonArray messages;
    for (const ChatModel::Message &message : model->getChatHistory())
        messages.append(serializeMessage(message));
    return {{"version", VERSION}, {"messages", messages}, {"totalTokens", model->totalTokens()}};
}

bool ChatSerializer::deserializeChat(ChatModel *model, const QJsonObject &json)
{
    const QJsonArray array = json.value(QLatin1String("messages")).toArray();
    QList<ChatModel::Message> messages;
    messages.reserve(array.size());
    for (const QJsonValue &value : array)
        messages.append(deserializeMessage(value.toObject()));

    model->clear();
    for (const ChatModel::Message &message : std::as_const(messages))
        model->addMessage(message.content, message.role, message.id);
    return true;
}

bool ChatSerializer::ensureDirectoryExists(const QString &filePath)
{
    const QDir directory = QFileInfo(filePath).absoluteDir();
    return directory.exists() || directory.mkpath(QStringLiteral("."));
}

bool ChatSerializer::validateVersion(const QString &version)
{
    return version == VERSION;
}

} // namespace Tesselo::Chat
