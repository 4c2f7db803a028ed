#pragma once

#include "chatmodel.h"

#include <QObject>
#include <QString>

namespace Tesselo::Chat {

class ClientInterface;

// What stands behind one chat surface: its conversation, the client that talks to the model for
// it, and its history files (save, load, and autosave after every complete reply).
class ChatRootView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tesselo::Chat::ChatModel *chatModel READ chatModel NOTIFY chatModelChanged FINAL)
    Q_PROPERTY(bool isSharingCurrentFile READ isSharingCurrentFile NOTIFY
                   isSharingCurrentFileChanged FINAL)

public:
    explicit ChatRootView(QObject *parent = nullptr);

    ChatModel *chatModel() const { return m_chatModel; }
    // The client of this chat, for what it reports (a failed request's errorOccurred).
    ClientInterface *clientInterface() const { return m_clientInterface; }
    bool isSharingCurrentFile() const;

    Q_INVOKABLE void showSaveDialog();
    Q_INVOKABLE void showLoadDialog();

    void saveHistory(const QString &filePath);
    void loadHistory(const QString &filePath);
    // Writes the conversation to its file after a complete reply, when autosave is on: the file
    // it was loaded from or first autosaved to, else a new one named from its first line.
    void autosave();
    QString getSuggestedFileName() const;
    QString getChatsHistoryDir() const;
    QString getAutosaveFilePath() const;

public slots:
    void sendMessage(const QString &message, bool sharingCurrentFile = false) const;
    void copyToClipboard(const QString &text);
    void cancelRequest();

signals:
    void chatModelChanged();
    void isSharingCurrentFileChanged();

private:
    ChatModel *m_chatModel;
    ClientInterface *m_clientInterface;
    // The file this conversation is autosaved to; empty until it has one.
    QString m_recentFilePath;
};

} // namespace Tesselo::Chat
