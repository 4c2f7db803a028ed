#pragma once

#include "llmcore/llmtypes.h"
#include "llmcore/tesselo_global.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>

namespace Tesselo::Chat {

// One piece of a message as the chat view shows it: plain text, or the content of a fenced code
// block with the block's language word.
class TESSELO_EXPORT MessagePart
{
    Q_GADGET
    Q_PROPERTY(PartType type MEMBER type CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString language MEMBER language CONSTANT)

public:
    enum PartType { Code = 0, Text = 1 };
    Q_ENUM(PartType)

    PartType type = Text;
    QString text;
    QString language;

    bool operator==(const MessagePart &other) const = default;
};

// The parts of one message as a list model, for the repeater of a message bubble. Given the parts
// again (a reply being streamed, a little longer at every chunk), it reports only what differs:
// a row whose part changed, rows added at the end or removed from it. So the view keeps the
// delegates of the parts that stayed as they were, and only the open last part is laid out
// again, instead of every part of a growing reply at every chunk.
class TESSELO_EXPORT MessagePartsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(
        QList<Tesselo::Chat::MessagePart> parts READ parts WRITE setParts NOTIFY partsChanged FINAL)

public:
    enum Roles { Type = Qt::UserRole, Text, Language };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QList<MessagePart> parts() const;
    void setParts(const QList<MessagePart> &parts);

signals:
    void partsChanged();

private:
    QList<MessagePart> m_parts;
};

// The conversation of one chat: messages oldest first, each with an estimated token count. It
// keeps every message; the chat history token limit decides only which of them a request
// carries (messagesForRequest). A list model the chat view shows directly; the chat client
// appends to it and streams replies into it.
class TESSELO_EXPORT ChatModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int totalTokens READ totalTokens NOTIFY totalTokensChanged FINAL)
    Q_PROPERTY(int tokensThreshold READ tokensThreshold NOTIFY tokensThresholdChanged FINAL)

public:
    enum ChatRole { System = 0, User = 1, Assistant = 2 };
    Q_ENUM(ChatRole)

    // Parts: the message's MessagePartsModel, which the chat model keeps up to date as the
    // message changes. A bubble shows it directly, so a streamed chunk reaches the view as the
    // parts that changed, not as the whole text and all its parts converted for QML again.
    // Stopped: a reply cut short by Stop.
    enum Roles { RoleType = Qt::UserRole, Content, Parts, Stopped };

    struct Message
    {
        ChatRole role = User;
        QString content;
        int tokenCount = 0;
        QString id;           // empty for the user's messages; the request id for a reply
        bool stopped = false; // a reply cut short by Stop

        bool operator==(const Message &other) const = default;
    };

    explicit ChatModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A message with the id of the last message replaces that message's text in place: a reply
    // being streamed. Any other message is appended.
    Q_INVOKABLE void addMessage(const QString &content, ChatRole role, const QString &id);
    Q_INVOKABLE void clear();
    // Removes the messages from `row` to the end (a reply to generate again, a question to edit).
    void removeFrom(int row);
    // Marks the reply with `id`, when it is the last message, as cut short.
    void markStopped(const QString &id);
    // The row of the newest question, or -1.
    Q_INVOKABLE int lastUserRow() const;
    // The message as plain-text and fenced-code parts, in order; parts of only white space are
    // left out.
    Q_INVOKABLE QList<MessagePart> processMessageContent(const QString &content) const;

    QList<Message> getChatHistory() const;
    int estimateTokenCount(const QString &text) const;
    int totalTokens() const;
    // The history's token limit, given by the model's owner (the chat settings' value): a lower
    // one is announced at once and removes messages at the next addition.
    int tokensThreshold() const;
    void setTokensThreshold(int threshold);
    QString lastMessageId() const;
    // What a request carries of the conversation under a limit of `limit` tokens, `fixedTokens`
    // of which the system prompt and the shared files take: the newest question always (unless
    // it alone is over the limit: then nothing), the messages before it newest first for as
    // long as they fit, and what came after it (the reply being received) when it fits. The
    // oldest go first; a question left unanswered (another question follows it) is not sent;
    // the result starts with a question, never with a reply.
    struct RequestHistory
    {
        QList<Message> messages;
        int tokens = 0;           // of `messages`
        bool questionFits = true; // false: the newest question alone is over the limit
    };
    RequestHistory messagesForRequest(int limit, int fixedTokens) const;
    // `messages` as a request carries them, oldest first.
    static QList<LLMCore::Message> toRequestHistory(const QList<Message> &messages);
    // The whole conversation as a request would carry it, oldest first.
    QList<LLMCore::Message> requestHistory() const;
    // The system entry (always present), then the user's messages and the replies.
    QJsonArray prepareMessagesForRequest(const QString &systemPrompt) const;

signals:
    void totalTokensChanged();
    void tokensThresholdChanged();
    void modelReseted();

private:
    // The last message split, and how much of it ends with a closed fence.
    struct Split
    {
        QString content;
        QList<MessagePart> parts;
        qsizetype settledParts = 0; // the parts up to and with the last closed fence
        qsizetype settledEnd = 0;   // where the text after that fence starts
    };

    MessagePartsModel *partsModelFor(const QString &content);

    QList<Message> m_messages;
    // One per message, in the same order; children of the model.
    QList<MessagePartsModel *> m_partsModels;
    int m_totalTokens = 0;
    int m_tokensThreshold = 8000; // the chat settings' default
    mutable Split m_lastSplit;
};

} // namespace Tesselo::Chat
