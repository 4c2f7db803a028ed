#pragma once

#include "chatmodel.h"

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tesselo::Chat {

class ClientInterface;

// The root item of a chat surface's scene and what stands behind it: its conversation, the
// client that talks to the model for it, its history files (save, load, and autosave after every
// complete reply), the colours its documents draw with, and the status line that tells why the
// last request failed.
class ChatRootView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tesselo::Chat::ChatModel *chatModel READ chatModel NOTIFY chatModelChanged FINAL)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT FINAL)
    Q_PROPERTY(QColor primaryColor MEMBER m_primaryColor CONSTANT FINAL)
    Q_PROPERTY(QColor secondaryColor MEMBER m_secondaryColor CONSTANT FINAL)
    Q_PROPERTY(QColor codeColor MEMBER m_codeColor CONSTANT FINAL)
    Q_PROPERTY(bool isSharingCurrentFile READ isSharingCurrentFile NOTIFY
                   isSharingCurrentFileChanged FINAL)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged FINAL)

public:
    explicit ChatRootView(QQuickItem *parent = nullptr);

    ChatModel *chatModel() const { return m_chatModel; }
    // The client of this chat, for what it reports (a failed request's errorOccurred).
    ClientInterface *clientInterface() const { return m_clientInterface; }
    bool isSharingCurrentFile() const;
    QColor backgroundColor() const;
    QColor primaryColor() const { return m_primaryColor; }
    QColor secondaryColor() const { return m_secondaryColor; }
    QColor codeColor() const { return m_codeColor; }
    // Why the last request failed, or the last save or load of the history, until the next
    // message is sent or the line is dismissed. Shown above the input; never part of the
    // conversation.
    QString statusMessage() const { return m_statusMessage; }
    Q_INVOKABLE void dismissStatus();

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
    // Also clears the status line: it told about the request this one replaces.
    void sendMessage(const QString &message, bool sharingCurrentFile = false);
    void copyToClipboard(const QString &text);
    void cancelRequest();

signals:
    void chatModelChanged();
    void isSharingCurrentFileChanged();
    void statusMessageChanged();

private:
    void setStatusMessage(const QString &message);
    // A history file that could not be saved or loaded: logged, and said in the status line.
    void reportHistoryFailure(const QString &message);

    ChatModel *m_chatModel;
    ClientInterface *m_clientInterface;
    // The file this conversation is autosaved to; empty until it has one.
    QString m_recentFilePath;
    QColor m_primaryColor;
    QColor m_secondaryColor;
    QColor m_codeColor;
    QString m_statusMessage;
};

} // namespace Tesselo::Chat
