#include "chatmodel.h"

#include "llmcore/requestbuilder.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace Tesselo::Chat {

ChatModel::ChatModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int ChatModel::rowCount(const QModelIndex &) const
{
    return int(m_messages.size());
}

QVariant ChatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_messages.size())
        return {};
    const Message &message = m_messages.at(index.row());
    switch (role) {
    case RoleType:
        return QVariant::fromValue(message.role);
    case Content:
        return message.content;
    case Parts:
        return QVariant::fromValue<QObject *>(m_partsModels.at(index.row()));
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatModel::roleNames() const
{
    return {{RoleType, "roleType"}, {Content, "content"}, {Parts, "parts"}};
}

void ChatModel::addMessage(const QString &content, ChatRole role, const QString &id)
{
    const int count = estimateTokenCount(content);
    if (!m_messages.isEmpty() && !id.isEmpty() && m_messages.constLast().id == id) {
        Message &last = m_messages.last();
        m_totalTokens += count - last.tokenCount;
        last.content = content;
        last.tokenCount = count;
        m_partsModels.last()->setParts(processMessageContent(content));
        const QModelIndex changed = index(int(m_messages.size()) - 1);
        emit dataChanged(changed, changed, {Content});
    } else {
        const int row = int(m_messages.size());
        MessagePartsModel *parts = partsModelFor(content);
        beginInsertRows(QModelIndex(), row, row);
        m_messages.append({role, content, count, id});
        m_partsModels.append(parts);
        m_totalTokens += count;
        endInsertRows();
    }
    trim();
    emit totalTokensChanged();
}

void ChatModel::trim()
{
    while (m_totalTokens > tokensThreshold() && !m_messages.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_totalTokens -= m_messages.takeFirst().tokenCount;
        // Its bubble may still hold it until the view lets the delegate go.
        m_partsModels.takeFirst()->deleteLater();
        endRemoveRows();
    }
}

MessagePartsModel *ChatModel::partsModelFor(const QString &content)
{
    auto parts = new MessagePartsModel(this);
    parts->setParts(processMessageContent(content));
    return parts;
}

void ChatModel::clear()
{
    beginResetModel();
    m_messages.clear();
    for (MessagePartsModel *parts : std::as_const(m_partsModels))
        parts->deleteLater();
    m_partsModels.clear();
    m_totalTokens = 0;
    endResetModel();
    emit totalTokensChanged();
    emit modelReseted();
}

QList<MessagePart> ChatModel::processMessageContent(const QString &content) const
{
    static const QRegularExpression fence(QStringLiteral("```(\\w*)\\n?([\\s\\S]*?)```"));

    // A reply being streamed is split again at every chunk, a little longer each time. The parts
    // up to the last closed fence depend only on the text up to there (any longer text holds the
    // same matches there), so when that text is unchanged they stay as they were and only the
    // rest is searched again.
    QList<MessagePart> parts;
    qsizetype last = 0;
    const qsizetype settled = m_lastSplit.settledEnd;
    if (settled > 0 && content.size() >= settled
        && QStringView(content).first(settled) == QStringView(m_lastSplit.content).first(settled)) {
        parts = m_lastSplit.parts.first(m_lastSplit.settledParts);
        last = m_lastSplit.settledEnd;
    }

    const auto addText = [&parts](QStringView text) {
        const QStringView trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            parts.append({MessagePart::Text, trimmed.toString(), QString()});
    };

    for (auto it = fence.globalMatch(content, last); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (last < match.capturedStart(0))
            addText(QStringView(content).sliced(last, match.capturedStart(0) - last));
        parts.append(
            {MessagePart::Code, match.capturedView(2).trimmed().toString(), match.captured(1)});
        last = match.capturedEnd(0);
    }
    const qsizetype settledParts = parts.size();
    const qsizetype settledEnd = last;
    if (last < content.size())
        addText(QStringView(content).sliced(last));

    m_lastSplit = {content, parts, settledParts, settledEnd};
    return parts;
}

int MessagePartsModel::rowCount(const QModelIndex &) const
{
    return int(m_parts.size());
}

QVariant MessagePartsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_parts.size())
        return {};
    const MessagePart &part = m_parts.at(index.row());
    switch (role) {
    case Type:
        return QVariant::fromValue(part.type);
    case Text:
        return part.text;
    case Language:
        return part.language;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessagePartsModel::roleNames() const
{
    return {{Type, "type"}, {Text, "text"}, {Language, "language"}};
}

QList<MessagePart> MessagePartsModel::parts() const
{
    return m_parts;
}

void MessagePartsModel::setParts(const QList<MessagePart> &parts)
{
    bool changed = false;
    const qsizetype kept = std::min(m_parts.size(), parts.size());
    for (qsizetype row = 0; row < kept; ++row) {
        if (m_parts.at(row) == parts.at(row))
            continue;
        m_parts[row] = parts.at(row);
        const QModelIndex at = index(int(row));
        emit dataChanged(at, at);
        changed = true;
    }
    if (parts.size() > kept) {
        beginInsertRows(QModelIndex(), int(kept), int(parts.size()) - 1);
        m_parts.append(parts.sliced(kept));
        endInsertRows();
        changed = true;
    } else if (m_parts.size() > kept) {
        beginRemoveRows(QModelIndex(), int(kept), int(m_parts.size()) - 1);
        m_parts.resize(kept);
        endRemoveRows();
        changed = true;
    }
    if (changed)
        emit partsChanged();
}

QList<ChatModel::Message> ChatModel::getChatHistory() const
{
    return m_messages;
}

int ChatModel::estimateTokenCount(const QString &text) const
{
    return int(text.size() / 4);
}

int ChatModel::totalTokens() const
{
    return m_totalTokens;
}

int ChatModel::tokensThreshold() const
{
    return m_tokensThreshold;
}

void ChatModel::setTokensThreshold(int threshold)
{
    if (threshold == m_tokensThreshold)
        return;
    m_tokensThreshold = threshold;
    emit tokensThresholdChanged();
}

QString ChatModel::lastMessageId() const
{
    return m_messages.isEmpty() ? QString() : m_messages.constLast().id;
}

QList<LLMCore::Message> ChatModel::requestHistory() const
{
    QList<LLMCore::Message> history;
    history.reserve(m_messages.size());
    for (const Message &message : m_messages) {
        const LLMCore::MessageRole role = message.role == User ? LLMCore::MessageRole::User
                                          : message.role == Assistant
                                              ? LLMCore::MessageRole::Assistant
                                              : LLMCore::MessageRole::System;
        history.append({role, message.content});
    }
    return history;
}

QJsonArray ChatModel::prepareMessagesForRequest(const QString &systemPrompt) const
{
    return LLMCore::RequestBuilder::chatMessages(systemPrompt, requestHistory());
}

} // namespace Tesselo::Chat
