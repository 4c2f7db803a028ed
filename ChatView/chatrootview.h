#pragma once

#include "chatmodel.h"

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Tesselo::Chat {

class ClientInterface;

// The root item of a chat surface's scene and what stands behind it: its conversation, the
// client that talks to the model for it, its history file (reopened at start, saved, loaded, and
// autosaved after every complete reply), what the user attached to the next question, the
// colours its documents draw with, the reason the last request failed (shown under the
// question) and the status line that tells why a file could not be written or read.
class ChatRootView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tesselo::Chat::ChatModel *chatModel READ chatModel NOTIFY chatModelChanged FINAL)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT FINAL)
    Q_PROPERTY(QColor primaryColor MEMBER m_primaryColor CONSTANT FINAL)
    Q_PROPERTY(QColor secondaryColor MEMBER m_secondaryColor CONSTANT FINAL)
    Q_PROPERTY(QColor codeColor MEMBER m_codeColor CONSTANT FINAL)
    Q_PROPERTY(QColor userBubbleColor MEMBER m_userBubbleColor CONSTANT FINAL)
    Q_PROPERTY(QColor replyBubbleColor MEMBER m_replyBubbleColor CONSTANT FINAL)
    Q_PROPERTY(bool isSharingCurrentFile READ isSharingCurrentFile NOTIFY
                   isSharingCurrentFileChanged FINAL)
    Q_PROPERTY(bool sharing READ sharing WRITE setSharing NOTIFY sharingChanged FINAL)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged FINAL)
    Q_PROPERTY(bool isRequestRunning READ isRequestRunning NOTIFY requestRunningChanged FINAL)
    Q_PROPERTY(QString requestError READ requestError NOTIFY requestErrorChanged FINAL)
    Q_PROPERTY(QString requestErrorUrl READ requestErrorUrl NOTIFY requestErrorChanged FINAL)
    Q_PROPERTY(int tokensSent READ tokensSent NOTIFY tokensSentChanged FINAL)
    Q_PROPERTY(QString modelName READ modelName NOTIFY modelNameChanged FINAL)
    Q_PROPERTY(QVariantList attachments READ attachments NOTIFY attachmentsChanged FINAL)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY unsavedChanged FINAL)
    Q_PROPERTY(QString conversationFile READ conversationFile NOTIFY conversationFileChanged FINAL)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY rowsChanged FINAL)
    Q_PROPERTY(int lastQuestionRow READ lastQuestionRow NOTIFY rowsChanged FINAL)

public:
    explicit ChatRootView(QQuickItem *parent = nullptr);
    ~ChatRootView() override;

    ChatModel *chatModel() const { return m_chatModel; }
    // The client of this chat, for what it reports (a failed request's errorOccurred).
    ClientInterface *clientInterface() const { return m_clientInterface; }
    bool isSharingCurrentFile() const;
    // Whether the next question shares the current file: the check box, which starts as the
    // setting says and follows it when it changes.
    bool sharing() const { return m_sharing; }
    void setSharing(bool sharing);
    QColor backgroundColor() const;
    QColor primaryColor() const { return m_primaryColor; }
    QColor secondaryColor() const { return m_secondaryColor; }
    QColor codeColor() const { return m_codeColor; }
    QColor userBubbleColor() const { return m_userBubbleColor; }
    QColor replyBubbleColor() const { return m_replyBubbleColor; }
    // Why the last save, load or autosave failed, until dismissed or the next file operation
    // succeeds. Shown above the input; never part of the conversation.
    QString statusMessage() const { return m_statusMessage; }
    Q_INVOKABLE void dismissStatus();
    bool isRequestRunning() const;
    // Why the last request failed, in full, and the URL it was sent to; empty once the next
    // request goes out or the conversation changes.
    QString requestError() const { return m_requestError; }
    QString requestErrorUrl() const { return m_requestErrorUrl; }
    // What the next request carries, in estimated tokens: the system prompt, the shared and
    // attached files, and the messages that fit within the chat history token limit.
    int tokensSent() const { return m_tokensSent; }
    QString modelName() const;
    // The items attached to the next question, each a map with "label" and "kind" ("file" or
    // "selection").
    QVariantList attachments() const;
    // Whether the conversation has changed since it was last written to (or read from) its file.
    bool unsaved() const { return m_unsaved; }
    QString conversationFile() const { return m_recentFilePath; }
    // The number of messages, and the row of the newest question (-1: none), as the buttons of
    // the last question and the last reply need them.
    int messageCount() const { return m_chatModel->rowCount(); }
    int lastQuestionRow() const { return m_chatModel->lastUserRow(); }

    // `baseColor` moved round the hue circle by `hueOffset`, its saturation scaled, and its
    // lightness moved away from the nearer extreme by `lightnessFactor`.
    static QColor generateColor(const QColor &baseColor,
                                float hueOffset,
                                float saturationFactor,
                                float lightnessFactor);
    void generateColors();

    struct GeneratedColors
    {
        QColor primary;
        QColor secondary;
        QColor code;
    };
    // The three colours for a chat drawn on `background`: shifted one way on a light
    // background, the other way on a dark one.
    static GeneratedColors colorsFor(const QColor &background);
    // The bubbles of the user's questions and of the replies on `background`: told apart at a
    // glance in light and dark themes alike (a tint of blue for the user's, a neutral step from
    // the background for the replies).
    static std::pair<QColor, QColor> bubbleColorsFor(const QColor &background);

    // Save writes the conversation's own file; a conversation without one asks for a name,
    // as Save As always does.
    Q_INVOKABLE void saveChat();
    Q_INVOKABLE void showSaveDialog();
    Q_INVOKABLE void showLoadDialog();
    // Stops the running request and starts a new, empty conversation; the old one stays in its
    // file. (The view asks first when the old one is unsaved.)
    Q_INVOKABLE void clearChat();

    // Both stop the running request first: its reply belongs to the conversation it was asked in.
    bool saveHistory(const QString &filePath);
    bool loadHistory(const QString &filePath);
    // Writes the conversation to its file after a complete reply (or a stop), when autosave is
    // on: the file it was loaded from or saved to, else a new one named from its first line.
    void autosave();
    QString getSuggestedFileName() const;
    QString getChatsHistoryDir() const;
    QString getAutosaveFilePath() const;

    // The conversation this chat surface showed last, reopened at start when autosave is on.
    // `surface` names the place ("outputPane", "sideBar"); the file is remembered under it.
    void restoreLastConversation(const QString &surface);

    // The question in `text`, with the documents attached; empty or blank text does nothing.
    Q_INVOKABLE void sendMessage(const QString &message, bool sharingCurrentFile = false);
    // The newest question, asked again: after a failure, or for a new reply (the last reply is
    // replaced).
    Q_INVOKABLE void retry();
    Q_INVOKABLE void regenerate();
    // Replaces the newest question (and its reply) with `text` and asks it.
    Q_INVOKABLE void sendEditedQuestion(const QString &text);
    Q_INVOKABLE QString lastQuestion() const;
    Q_INVOKABLE void copyToClipboard(const QString &text);
    Q_INVOKABLE void cancelRequest();
    // Puts `code` into the current editor at its cursor, replacing the selection, as one undo
    // step. False (and the reason in the status line) when there is no editor to take it.
    Q_INVOKABLE bool insertAtCursor(const QString &code);
    Q_INVOKABLE void checkSetup();

    // What can be attached now: the open documents other than the current one and those
    // attached, as maps with "label" and "path".
    Q_INVOKABLE QVariantList attachableDocuments() const;
    Q_INVOKABLE bool canAttachSelection() const;
    Q_INVOKABLE void attachDocument(const QString &path);
    Q_INVOKABLE void attachSelection();
    Q_INVOKABLE void removeAttachment(int index);

signals:
    void chatModelChanged();
    void isSharingCurrentFileChanged();
    void sharingChanged();
    void statusMessageChanged();
    void requestRunningChanged();
    void requestErrorChanged();
    void tokensSentChanged();
    void modelNameChanged();
    void attachmentsChanged();
    void unsavedChanged();
    void conversationFileChanged();
    void rowsChanged();

private:
    struct Attachment
    {
        QString label;
        QString kind;
        QString context; // what the request's system entry gets
    };

    void setStatusMessage(const QString &message);
    void setRequestError(const QString &error, const QString &url);
    void setUnsaved(bool unsaved);
    void setConversationFile(const QString &path);
    void updateTokensSent();
    QString attachedContext() const;
    // Forgets the request's failure and the attachments once they went with a question.
    void beforeRequest();
    // A history file that could not be saved or loaded: logged, and said in the status line.
    void reportHistoryFailure(const QString &message);

    ChatModel *m_chatModel;
    ClientInterface *m_clientInterface;
    // The file this conversation is saved to; empty until it has one.
    QString m_recentFilePath;
    // The place this chat stands in, under which its file is remembered; empty: not remembered.
    QString m_surface;
    QColor m_primaryColor;
    QColor m_secondaryColor;
    QColor m_codeColor;
    QColor m_userBubbleColor;
    QColor m_replyBubbleColor;
    QString m_statusMessage;
    QString m_requestError;
    QString m_requestErrorUrl;
    QList<Attachment> m_attachments;
    // What the last question went with, for asking it again.
    QString m_lastAttachedContext;
    bool m_sharing = false;
    bool m_unsaved = false;
    bool m_loading = false;
    int m_tokensSent = 0;
};

} // namespace Tesselo::Chat
