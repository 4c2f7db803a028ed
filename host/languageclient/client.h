#pragma once

#include "languageclientinterface.h"
#include "languageclientsettings.h"
#include "languageclientutils.h"

#include <languageserverprotocol/diagnostics.h>
#include <languageserverprotocol/initializemessages.h>
#include <languageserverprotocol/lsptypes.h>
#include <languageserverprotocol/shutdownmessages.h>
#include <utils/id.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace ProjectExplorer {
class Project;
}

namespace TextEditor {
class TextDocument;
}

namespace LanguageClient {

// The host's side of one language server. start() sends "initialize"; once the server answered,
// the client is reachable() and says "initialized". Documents opened with it are announced with
// "textDocument/didOpen", their edits with "textDocument/didChange" carrying the full text and
// the document's version, which counts its edits, and their closing with "didClose". A request
// sent with a response callback gets it called exactly once when the answer arrives, and never
// after cancelRequest(). Delete a started client through LanguageClientManager::shutdownClient.
//
// The interface runs on a thread of its own: start() and every message reach it queued, so its
// startImpl(), sendData() and parseData() run there, and its signals reach the client queued on
// the client's thread. When the client goes, the interface is deleted on its thread and the
// thread is joined (for a bounded time).
class Client : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of the interface, which has no parent: it moves to a thread of its own.
    explicit Client(BaseClientInterface *clientInterface, const Utils::Id &id = {});
    ~Client() override;
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    Utils::Id id() const { return m_id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    enum class SendDocUpdates { Send, Ignore };
    // Sends now when the client is reachable (and "initialize" at any time); otherwise the
    // message waits until the server answered "initialize" and is dropped if it never does.
    // With SendDocUpdates::Send, document changes not yet announced go first.
    void sendMessage(const LanguageServerProtocol::JsonRpcMessage &message,
                     SendDocUpdates sendUpdates = SendDocUpdates::Send,
                     Schedule semanticTokensSchedule = Schedule::Delayed);
    // Drops the request's callback and tells the server with "$/cancelRequest".
    void cancelRequest(const LanguageServerProtocol::MessageId &id);

    enum State {
        Uninitialized,
        InitializeRequested,
        FailedToInitialize,
        Initialized,
        ShutdownRequested,
        Shutdown,
        Error
    };
    State state() const { return m_state; }
    QString stateString() const;
    bool reachable() const { return m_state == Initialized; }

    void start();
    void setInitializationOptions(const QJsonObject &options) { m_initializationOptions = options; }
    QString serverName() const { return m_serverName; }
    QString serverVersion() const { return m_serverVersion; }
    QJsonObject capabilities() const { return m_capabilities; }

    void setSupportedLanguage(const LanguageFilter &filter) { m_languageFilter = filter; }
    bool isSupportedDocument(const TextEditor::TextDocument *document) const;
    bool isSupportedFile(const Utils::FilePath &filePath, const QString &mimeType) const;

    // Opens the document with the server, unless it is not supported, already open, or belongs
    // to a project canOpenProject() refuses.
    virtual void openDocument(TextEditor::TextDocument *document);
    void closeDocument(TextEditor::TextDocument *document,
                       const std::optional<Utils::FilePath> &overwriteFilePath = {});
    bool documentOpen(const TextEditor::TextDocument *document) const;
    TextEditor::TextDocument *documentForFilePath(const Utils::FilePath &filePath) const;
    // The version of an open document: 0 when opened, one more for every edit; 0 when not open.
    int documentVersion(const Utils::FilePath &filePath) const;
    int documentVersion(const LanguageServerProtocol::DocumentUri &uri) const;
    // How long edits are gathered into one "didChange" (unless a message sends them first).
    void setDocumentChangeUpdateThreshold(int msecs) { m_documentUpdateTimer.setInterval(msecs); }

    // Whether documents of the project may be opened with this client.
    virtual bool canOpenProject(ProjectExplorer::Project *project);
    virtual bool fileBelongsToProject(const Utils::FilePath &filePath) const;
    virtual bool supportsDocumentSymbols(const TextEditor::TextDocument *document) const;

    LanguageServerProtocol::DocumentUri::PathMapper hostPathMapper() const;
    Utils::FilePath serverUriToHostPath(const LanguageServerProtocol::DocumentUri &uri) const;
    LanguageServerProtocol::DocumentUri hostPathToServerUri(const Utils::FilePath &path) const;

    using CustomMethodHandler = std::function<void(const LanguageServerProtocol::JsonRpcMessage &)>;
    // Handles a request or notification the server sends with that method.
    void registerCustomMethod(const QString &method, const CustomMethodHandler &handler);

    enum class LogTarget { Console, Ui };
    void setLogTarget(LogTarget target) { m_logTarget = target; }
    // One line in General Messages (or on the console), headed by the client's name.
    void log(const QString &message) const;
    template<typename Error>
    void log(const LanguageServerProtocol::ResponseError<Error> &responseError) const
    {
        log(responseError.toString());
    }

signals:
    void initialized(const QJsonObject &capabilities);
    void documentUpdated(TextEditor::TextDocument *document);
    void finished();

protected:
    void setError(const QString &message);
    void handleMessage(const LanguageServerProtocol::JsonRpcMessage &message);
    // Diagnostics the server published for a document; the host only logs how many.
    virtual void handleDiagnostics(const LanguageServerProtocol::PublishDiagnosticsParams &params);

private:
    // Called after a document was opened with the server, or closed.
    virtual void handleDocumentOpened(TextEditor::TextDocument *document) { Q_UNUSED(document) }
    virtual void handleDocumentClosed(TextEditor::TextDocument *document) { Q_UNUSED(document) }

    friend class LanguageClientManager;
    void shutdown(int timeoutMs);
    void initialize();
    void sendNow(const LanguageServerProtocol::JsonRpcMessage &message);
    void sendOpenNotification(TextEditor::TextDocument *document);
    void sendPendingDocumentChanges();
    bool serverWantsChanges() const;
    void documentContentsChanged(TextEditor::TextDocument *document);
    void forgetDocument(TextEditor::TextDocument *document,
                        const std::optional<Utils::FilePath> &overwriteFilePath = {});

    class InterfaceController;

    struct OpenDocument
    {
        Utils::FilePath filePath;
        int version = 0;
        bool announced = false;
        bool changePending = false;
    };

    std::unique_ptr<InterfaceController> m_interface;
    Utils::Id m_id;
    QString m_name;
    State m_state = Uninitialized;
    LanguageFilter m_languageFilter;
    QJsonObject m_initializationOptions;
    QJsonObject m_capabilities;
    QString m_serverName;
    QString m_serverVersion;
    QHash<LanguageServerProtocol::MessageId,
          std::function<void(const LanguageServerProtocol::JsonRpcMessage &)>>
        m_responseHandlers;
    QList<LanguageServerProtocol::JsonRpcMessage> m_waitingMessages;
    QHash<TextEditor::TextDocument *, OpenDocument> m_openDocuments;
    QHash<QString, CustomMethodHandler> m_customMethods;
    QTimer m_documentUpdateTimer;
    LogTarget m_logTarget = LogTarget::Ui;
};

} // namespace LanguageClient
