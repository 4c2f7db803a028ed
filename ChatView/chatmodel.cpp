/*
 * Keeps a chat's messages and, in step with them, a child list model of text and code parts for
 * each, so a view can follow a growing reply part by part. Text comes in through addMessage, which
 * estimates its tokens, has processMessageContent split it at fenced blocks and hands the parts to
 * the message's MessagePartsModel, which signals the rows that differ. On the way out,
 * messagesForRequest picks what fits a token limit and toRequestHistory converts messages for a
 * request. The message list, the list of parts models and the token total must change together.
 */
#include "chatmodel.h"

#include "llmcore/requestbuilder.h"

#include <QJsonObject>

#include <algorithm>
#include <optional>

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
        // The same row indexes both lists, so this holds only while m_partsModels has one entry
        // per message. The pointer for a row stays the same while its text grows; the parts model
        // signals its own changes.
        return QVariant::fromValue<QObject *>(m_partsModels.at(index.row()));
    case Stopped:
        return message.stopped;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatModel::roleNames() const
{
    return {{RoleType, "roleType"}, {Content, "content"}, {Parts, "parts"}, {Stopped, "stopped"}};
}

void ChatModel::addMessage(const QString &content, ChatRole role, const QString &id)
{
    const int count = estimateTokenCount(content);
    // Only the last message can be updated in place. The test for an empty id matters: without it,
    // two messages added in a row without ids would merge into one.
    if (!m_messages.isEmpty() && !id.isEmpty() && m_messages.constLast().id == id) {
        Message &last = m_messages.last();
        // Only the difference is added: a reply growing from 10 to 12 estimated tokens raises the
        // total by 2. The old count must still be in last.tokenCount here, so it is overwritten
        // afterwards.
        m_totalTokens += count - last.tokenCount;
        last.content = content;
        last.tokenCount = count;
        m_partsModels.last()->setParts(processMessageContent(content));
        const QModelIndex changed = index(int(m_messages.size()) - 1);
        // Parts is not among the changed roles, since the row keeps its parts model and setParts
        // has already signalled what changed inside it.
        emit dataChanged(changed, changed, {Content});
    } else {
        const int row = int(m_messages.size());
        // Built before the insertion is announced. Both lists must have the new entry by
        // endInsertRows, because views then ask data() for the row, Parts included.
        MessagePartsModel *parts = partsModelFor(content);
        beginInsertRows(QModelIndex(), row, row);
        m_messages.append({role, content, count, id, false});
        m_partsModels.append(parts);
        m_totalTokens += count;
        endInsertRows();
    }
    emit totalTokensChanged();
}

void ChatModel::removeFrom(int row)
{
    const int count = int(m_messages.size());
    if (row < 0 || row >= count)
        return;
    // The rows announced are `row` to the last one, and the loop takes exactly those from the end,
    // so messages and parts models stay paired. With 5 messages and row 3, rows 3 and 4 go.
    beginRemoveRows(QModelIndex(), row, count - 1);
    while (m_messages.size() > row) {
        m_totalTokens -= m_messages.takeLast().tokenCount;
        // Its bubble may still hold it until the view lets the delegate go.
        m_partsModels.takeLast()->deleteLater();
    }
    endRemoveRows();
    emit totalTokensChanged();
}

void ChatModel::markStopped(const QString &id)
{
    // An empty id is refused because a message without an id would otherwise match it and be
    // marked as stopped.
    if (m_messages.isEmpty() || id.isEmpty() || m_messages.constLast().id != id)
        return;
    m_messages.last().stopped = true;
    const QModelIndex changed = index(int(m_messages.size()) - 1);
    emit dataChanged(changed, changed, {Stopped});
}

int ChatModel::lastUserRow() const
{
    for (qsizetype row = m_messages.size() - 1; row >= 0; --row) {
        if (m_messages.at(row).role == User)
            return int(row);
    }
    return -1;
}

MessagePartsModel *ChatModel::partsModelFor(const QString &content)
{
    auto parts = new MessagePartsModel(this);
    parts->setParts(processMessageContent(content));
    return parts;
}

// Empties both lists and the total inside one reset. m_lastSplit may stay, since it is used only
// after its text has been compared with the new text. modelReseted comes last, when the model is
// already empty and consistent.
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

namespace {

struct Fence
{
    QChar kind;           // ` or ~
    qsizetype length = 0; // three or more
    qsizetype indent = 0; // the spaces before it, taken off the code's lines too
    QString language;     // the first word after it
};

qsizetype indentOf(QStringView line)
{
    qsizetype indent = 0;
    while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
        ++indent;
    return indent;
}

qsizetype runOf(QStringView line, qsizetype from, QChar kind)
{
    qsizetype end = from;
    while (end < line.size() && line.at(end) == kind)
        ++end;
    return end - from;
}

// A line that opens a fenced block: indentation, three or more backticks or tildes, and an info
// string whose first word (up to white space) is the language. After backticks the info string
// holds none, so a line of prose that starts with an inline ``` is no fence.
std::optional<Fence> openingFence(QStringView line)
{
    // For "  ```cpp title" this gives indent 2, length 3 and language "cpp". Only spaces count as
    // indentation, so a line that starts with a tab opens no fence.
    const qsizetype indent = indentOf(line);
    if (indent >= line.size())
        return std::nullopt;
    const QChar kind = line.at(indent);
    if (kind != QLatin1Char('`') && kind != QLatin1Char('~'))
        return std::nullopt;
    const qsizetype length = runOf(line, indent, kind);
    if (length < 3)
        return std::nullopt;
    const QStringView info = line.sliced(indent + length).trimmed();
    if (kind == QLatin1Char('`') && info.contains(QLatin1Char('`')))
        return std::nullopt;
    qsizetype word = 0;
    while (word < info.size() && !info.at(word).isSpace())
        ++word;
    return Fence{kind, length, indent, info.first(word).toString()};
}

// A line that closes `fence`: only a run of its own kind at least as long, and white space.
bool closesFence(QStringView line, const Fence &fence)
{
    const qsizetype indent = indentOf(line);
    // A block opened with four backticks is not closed by a line of three, so it can show a fence
    // as its content. On a line without the fence's character the run is 0, below the minimum
    // length of 3, and the second test is not reached.
    return runOf(line, indent, fence.kind) >= fence.length
           && line.sliced(indent + runOf(line, indent, fence.kind)).trimmed().isEmpty();
}

// The code between the fence lines: each line without the fence's indentation, and without the
// line breaks before its first and after its last line. Spaces that begin the first line stay.
QString codeOf(QStringView lines, qsizetype indent)
{
    QString code;
    code.reserve(lines.size());
    // `start` may equal the size, which handles the empty line after a final line break; the next
    // step moves past the end and stops the loop. With indent 2, "  a\n    b\n" becomes "a\n
    // b\n", and the trimming below leaves "a\n  b".
    for (qsizetype start = 0; start <= lines.size();) {
        qsizetype end = lines.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = lines.size();
        const QStringView line = lines.sliced(start, end - start);
        // A line indented less than the fence loses just the spaces it has, so no code character
        // is cut.
        code += line.sliced(std::min(indentOf(line), indent));
        if (end < lines.size())
            code += QLatin1Char('\n');
        start = end + 1;
    }
    qsizetype first = 0;
    while (first < code.size() && (code.at(first) == '\n' || code.at(first) == '\r'))
        ++first;
    qsizetype last = code.size();
    while (last > first && (code.at(last - 1) == '\n' || code.at(last - 1) == '\r'))
        --last;
    return code.sliced(first, last - first);
}

// Returns the line that begins at `start`, without its line break. `*end` is the position of the
// "\n" itself, even when a "\r" was taken off, so the next line starts at `*end` + 1. `*ended` is
// false for a last line without a line break, which may still grow in a streamed reply.
QStringView lineAt(QStringView content, qsizetype start, qsizetype *end, bool *ended)
{
    qsizetype lineEnd = content.indexOf(QLatin1Char('\n'), start);
    *ended = lineEnd >= 0;
    if (lineEnd < 0)
        lineEnd = content.size();
    *end = lineEnd;
    QStringView line = content.sliced(start, lineEnd - start);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

} // namespace

// Walks the text line by line, collecting prose from textStart until a fence opens, then looks for
// the closing line. "Hi\n```cpp\nx\n```\nBye" gives the text "Hi", the code "x" in "cpp" and the
// text "Bye"; settledEnd is 16 and settledParts is 2. When "Bye" grows, reading resumes at 16 with
// the first two parts reused.
QList<MessagePart> ChatModel::processMessageContent(const QString &content) const
{
    // A reply being streamed is split again at every chunk, a little longer each time. The parts
    // up to the last closed fence (its closing line ended) depend only on the text up to there,
    // so when that text is unchanged they stay as they were and only the rest is read again.
    QList<MessagePart> parts;
    qsizetype position = 0;
    const qsizetype settled = m_lastSplit.settledEnd;
    // The size test must come first, as first() needs at least that many characters. The one
    // cached split serves all messages, so a different text fails the comparison and is read from
    // the start.
    if (settled > 0 && content.size() >= settled
        && QStringView(content).first(settled) == QStringView(m_lastSplit.content).first(settled)) {
        parts = m_lastSplit.parts.first(m_lastSplit.settledParts);
        position = m_lastSplit.settledEnd;
    }
    qsizetype settledParts = parts.size();
    qsizetype settledEnd = position;

    const QStringView view(content);
    const auto addText = [&parts, view](qsizetype from, qsizetype to) {
        const QStringView trimmed = view.sliced(from, to - from).trimmed();
        if (!trimmed.isEmpty())
            parts.append({MessagePart::Text, trimmed.toString(), QString()});
    };

    qsizetype textStart = position;
    while (position < content.size()) {
        qsizetype lineEnd = 0;
        bool ended = false;
        const std::optional<Fence> fence = openingFence(lineAt(view, position, &lineEnd, &ended));
        if (!fence) {
            position = ended ? lineEnd + 1 : content.size();
            continue;
        }
        // The prose before the fence is added before the code part to keep the parts in order.
        addText(textStart, position);
        const qsizetype codeStart = ended ? lineEnd + 1 : content.size();
        // An open fence (a reply still streaming) runs to the end of the text.
        qsizetype codeEnd = content.size();
        qsizetype next = content.size();
        bool closedWithLine = false;
        // If the opening line has no line break yet, the loop is skipped and the code part is
        // empty for now.
        for (qsizetype line = codeStart; ended && line < content.size();) {
            qsizetype end = 0;
            bool lineEnded = false;
            if (closesFence(lineAt(view, line, &end, &lineEnded), *fence)) {
                codeEnd = line;
                next = lineEnded ? end + 1 : content.size();
                closedWithLine = lineEnded;
                break;
            }
            line = lineEnded ? end + 1 : content.size();
        }
        parts.append({MessagePart::Code,
                      codeOf(view.sliced(codeStart, codeEnd - codeStart), fence->indent),
                      fence->language});
        position = textStart = next;
        // A closing line without its line break is not settled: the next chunk could add
        // characters that turn it back into code.
        if (closedWithLine) {
            settledParts = parts.size();
            settledEnd = position;
        }
    }
    addText(textStart, content.size());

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
    // Rows are compared by position over the common length, then the tail is added or removed.
    // Going from 2 parts to 3 with only the second changed gives one dataChanged for row 1 and one
    // insertion at row 2. Equal lists give no signal at all.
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
    // One token per four UTF-16 code units, rounded down: 10 units count as 2 and 3 units as 0.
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

ChatModel::RequestHistory ChatModel::messagesForRequest(int limit, int fixedTokens) const
{
    RequestHistory history;
    const int question = lastUserRow();
    if (question < 0)
        return history;
    // fixedTokens is not part of this test. A question that fits by itself is kept even if the
    // fixed part takes the sum over the limit; other messages then fit only if their estimate
    // leaves the sum within it.
    if (m_messages.at(question).tokenCount > limit) {
        history.questionFits = false;
        return history;
    }
    // The question first, then the reply after it if there is room, then the older messages.
    int used = fixedTokens + m_messages.at(question).tokenCount;
    QList<Message> after;
    for (qsizetype row = question + 1; row < m_messages.size(); ++row) {
        const Message &message = m_messages.at(row);
        // A message that does not fit is skipped and the ones after it are still tried, unlike the
        // older messages below, where the first misfit ends the search.
        if (message.role != System && used + message.tokenCount <= limit) {
            after.append(message);
            used += message.tokenCount;
        }
    }
    QList<Message> newestFirst{m_messages.at(question)};
    for (qsizetype row = question - 1; row >= 0; --row) {
        const Message &message = m_messages.at(row);
        // row + 1 exists because the loop starts below the question's row.
        const bool unanswered = message.role == User && m_messages.at(row + 1).role == User;
        if (message.role == System || unanswered)
            continue;
        // Stopping here, rather than skipping, leaves no gap made by the limit in the older
        // history. With limit 100, fixed 20 and a question of 10, a reply of 40 fits (70), but its
        // question of 35 does not (105).
        if (used + message.tokenCount > limit)
            break;
        newestFirst.append(message);
        used += message.tokenCount;
    }
    // In that example the reply of 40 is now last without its question and is removed. The loop
    // ends at the newest question at the latest, as its role is User.
    while (!newestFirst.isEmpty() && newestFirst.constLast().role != User)
        newestFirst.removeLast();
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        history.messages.append(*it);
        // The sum covers the messages alone; a caller that wants the size of the whole request
        // adds fixedTokens itself.
        history.tokens += it->tokenCount;
    }
    for (const Message &message : std::as_const(after)) {
        history.messages.append(message);
        history.tokens += message.tokenCount;
    }
    return history;
}

QList<LLMCore::Message> ChatModel::toRequestHistory(const QList<Message> &messages)
{
    QList<LLMCore::Message> history;
    history.reserve(messages.size());
    for (const Message &message : messages) {
        const LLMCore::MessageRole role = message.role == User ? LLMCore::MessageRole::User
                                          : message.role == Assistant
                                              ? LLMCore::MessageRole::Assistant
                                              : LLMCore::MessageRole::System;
        history.append({role, message.content});
    }
    return history;
}

QList<LLMCore::Message> ChatModel::requestHistory() const
{
    return toRequestHistory(m_messages);
}

QJsonArray ChatModel::prepareMessagesForRequest(const QString &systemPrompt) const
{
    return LLMCore::RequestBuilder::chatMessages(systemPrompt, requestHistory());
}

} // namespace Tesselo::Chat
