/*
 * Drives one language server connection through a state machine, from start over the initialize
 * handshake to shutdown. Outgoing messages pass a state check that sends, holds or refuses them,
 * then are queued to the interface's thread; incoming ones come back queued and are matched to
 * stored callbacks by id or dispatched by method name. The client's own state, including the table
 * of open documents, is touched on the client's thread, so it needs no lock. Edits only mark a
 * document as changed, and a timer or the next outgoing message turns the marks into
 * notifications.
 */
#include "client.h"

#include <coreplugin/messagemanager.h>
#include <languageserverprotocol/textsynchronization.h>
#include <projectexplorer/projectmanager.h>
#include <texteditor/textdocument.h>
#include <utils/qtcassert.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QTextDocument>
#include <QThread>

namespace LanguageClient {

using namespace LanguageServerProtocol;

// Messages kept while the server has not answered "initialize" yet; more are dropped.
static constexpr int maxWaitingMessages = 1000;
static constexpr qsizetype maxLogLineLength = 1000;

// How long a client that goes waits for its interface's thread to end.
static constexpr int interfaceJoinTimeoutMs = 5000;

// Runs the interface on a thread of its own and hands calls to it queued, in the order made.
class Client::InterfaceController
{
public:
    explicit InterfaceController(BaseClientInterface *interface)
        : m_interface(interface)
    {
        // Queued delivery copies signal arguments into an event, which needs the message type
        // known to the meta-type system.
        qRegisterMetaType<JsonRpcMessage>();
        m_thread->setObjectName(QStringLiteral("LanguageClient interface"));
        // Qt refuses to move an object that has a parent, and the move must be made from the
        // thread the object lives on now.
        m_interface->moveToThread(m_thread);
        m_thread->start();
    }

    // Blocks the calling thread until the interface's thread ends or the timeout passes. The quit
    // connection is direct because the QThread object itself belongs to the thread that created
    // it, which is blocked here and could not deliver a queued call.
    ~InterfaceController()
    {
        // What was handed over before still reaches the interface: it is deleted on its thread
        // after that, and the thread ends once it is gone.
        QObject::connect(
            m_interface, &QObject::destroyed, m_thread, &QThread::quit, Qt::DirectConnection);
        m_interface->deleteLater();
        if (m_thread->wait(QDeadlineTimer(interfaceJoinTimeoutMs))) {
            delete m_thread;
            return;
        }
        // A running thread must not be deleted: it is left to end, and goes when it does.
        qWarning("LanguageClient: the interface's thread did not end within %d ms",
                 interfaceJoinTimeoutMs);
        QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        // The thread may have ended between the timed-out wait and the connection above, in which
        // case that connection missed the signal. Asking for deletion twice does no harm.
        if (m_thread->isFinished())
            m_thread->deleteLater();
    }

    BaseClientInterface *interface() const { return m_interface; }

    void start()
    {
        QMetaObject::invokeMethod(m_interface, &BaseClientInterface::start, Qt::QueuedConnection);
    }

    void sendMessage(const JsonRpcMessage &message)
    {
        // The lambda captures the interface pointer instead of this, as it runs later on the other
        // thread, when the controller may already be in its destructor. With the interface as
        // context, calls still pending when it dies are discarded.
        BaseClientInterface *interface = m_interface;
        QMetaObject::invokeMethod(
            interface,
            [interface, message] { interface->sendMessage(message); },
            Qt::QueuedConnection);
    }

private:
    BaseClientInterface *const m_interface;
    QThread *const m_thread = new QThread;
};

Client::Client(BaseClientInterface *clientInterface, const Utils::Id &id)
    : m_id(id)
{
    // After a failed check m_interface stays null: start() then does nothing and sendNow()
    // discards what it gets.
    QTC_ASSERT(clientInterface && !clientInterface->parent(), return );
    m_interface = std::make_unique<InterfaceController>(clientInterface);
    // Queued even when a signal is emitted on this thread, as it is from the interface's own.
    connect(clientInterface,
            &BaseClientInterface::messageReceived,
            this,
            &Client::handleMessage,
            Qt::QueuedConnection);
    connect(clientInterface,
            &BaseClientInterface::error,
            this,
            &Client::setError,
            Qt::QueuedConnection);
    connect(
        clientInterface,
        &BaseClientInterface::finished,
        this,
        [this] {
            // This must read the state before it is overwritten below: an end that was asked for
            // is not logged as unexpected.
            if (m_state != ShutdownRequested && m_state != Shutdown)
                log(tr("The language server finished unexpectedly."));
            // An end during or after shutdown leads to Shutdown, any other to Error; Initialized,
            // for example, becomes Error. In both, sendMessage() refuses further messages, and the
            // callbacks cleared next are never called.
            m_state = m_state == ShutdownRequested || m_state == Shutdown ? Shutdown : Error;
            m_responseHandlers.clear();
            m_waitingMessages.clear();
            emit finished();
        },
        Qt::QueuedConnection);
    // Each edit restarts this timer, so it fires once typing pauses. With 50 ms, edits at 0, 30
    // and 60 ms give one update at about 110 ms.
    m_documentUpdateTimer.setSingleShot(true);
    m_documentUpdateTimer.setInterval(50);
    connect(&m_documentUpdateTimer, &QTimer::timeout, this, &Client::sendPendingDocumentChanges);
}

Client::~Client()
{
    // Requests still unanswered lose their callbacks without a call.
    m_responseHandlers.clear();
    for (auto it = m_openDocuments.cbegin(); it != m_openDocuments.cend(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
    // The interface goes first, on its thread, while everything it might still report to is
    // whole; what it reports now is dropped with this object's pending events.
    m_interface.reset();
}

QString Client::stateString() const
{
    switch (m_state) {
    case Uninitialized:
        return tr("uninitialized");
    case InitializeRequested:
        return tr("initialize requested");
    case FailedToInitialize:
        return tr("failed to initialize");
    case Initialized:
        return tr("initialized");
    case ShutdownRequested:
        return tr("shutdown requested");
    case Shutdown:
        return tr("shut down");
    case Error:
        return tr("error");
    }
    // Reached only for a value outside the enumeration, as each state has its case above.
    return {};
}

void Client::start()
{
    if (m_state != Uninitialized || !m_interface)
        return;
    // Connected before the interface is told to start, so the signal cannot be missed. Being
    // single-shot, it ignores later started signals from this call's connection.
    connect(m_interface->interface(),
            &BaseClientInterface::started,
            this,
            &Client::initialize,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    m_interface->start();
}

void Client::initialize()
{
    // The started signal arrives queued, so the client may have been shut down or have failed in
    // the meantime.
    if (m_state != Uninitialized)
        return;
    InitializeParams params;
    params.setClientInfo(QStringLiteral("Tesselo Host"), QCoreApplication::applicationVersion());
    if (!m_initializationOptions.isEmpty())
        params.setInitializationOptions(m_initializationOptions);
    InitializeRequest request(params);
    // Capturing this is sound because the callback is kept in m_responseHandlers, which goes with
    // the client.
    request.setResponseCallback([this](const InitializeRequest::Response &response) {
        if (m_state != InitializeRequested)
            return;
        if (const std::optional<InitializeRequest::Response::Error> error = response.error()) {
            m_state = FailedToInitialize;
            m_waitingMessages.clear();
            log(tr("Initialization failed: %1").arg(error->toString()));
            return;
        }
        const std::optional<InitializeResult> result = response.result();
        // An answer without an error can still lack a usable result, and is then treated like a
        // refusal.
        if (!result || !result->isValid()) {
            m_state = FailedToInitialize;
            m_waitingMessages.clear();
            log(tr("Initialization failed: the server's answer has no capabilities."));
            return;
        }
        m_capabilities = result->capabilities();
        m_serverName = result->serverName();
        m_serverVersion = result->serverVersion();
        m_state = Initialized;
        // The order from here on matters: the server first hears "initialized", then learns of the
        // documents opened meanwhile, and only then gets the waiting messages, which may refer to
        // those documents. Listeners of the signal come last and find all of this already queued.
        sendNow(InitializedNotification());
        for (auto it = m_openDocuments.begin(); it != m_openDocuments.end(); ++it) {
            if (!it->announced)
                sendOpenNotification(it.key());
        }
        const QList<JsonRpcMessage> waiting = std::exchange(m_waitingMessages, {});
        for (const JsonRpcMessage &message : waiting)
            sendNow(message);
        emit initialized(m_capabilities);
    });
    m_state = InitializeRequested;
    sendMessage(request);
}

// Sends, holds or refuses a message depending on the state. A callback is stored only once the
// message is accepted, so a refused or dropped request leaves no entry behind, and its callback is
// never called. The schedule argument has no effect here.
void Client::sendMessage(const JsonRpcMessage &message, SendDocUpdates sendUpdates, Schedule)
{
    const bool isInitialize = message.toJsonObject().value(QLatin1String("method")).toString()
                              == QLatin1String(InitializeRequest::methodName);
    // What remains here are the states with no way back to a working connection: failed to
    // initialize, shutdown requested, shut down and error.
    if (!isInitialize && m_state != Initialized && m_state != InitializeRequested
        && m_state != Uninitialized) {
        log(tr("Cannot send %1: the client is %2.")
                .arg(message.toJsonObject().value(QLatin1String("method")).toString(),
                     stateString()));
        return;
    }
    // With 1000 messages waiting, the next one is dropped; those already waiting keep their place.
    if (!isInitialize && m_state != Initialized && m_waitingMessages.size() >= maxWaitingMessages) {
        log(tr("Dropped a message: the server has not answered \"initialize\" yet."));
        return;
    }
    if (const std::optional<ResponseHandler> handler = message.responseHandler())
        m_responseHandlers.insert(handler->id, handler->callback);
    if (isInitialize || m_state == Initialized) {
        // A request may carry text positions, so the server must have the current text before it
        // reads the request.
        if (sendUpdates == SendDocUpdates::Send && !isInitialize)
            sendPendingDocumentChanges();
        sendNow(message);
    } else {
        m_waitingMessages.append(message);
    }
}

// Hands the message over without checking the state, flushing edits or storing a callback; callers
// that need any of these do it themselves.
void Client::sendNow(const JsonRpcMessage &message)
{
    if (m_interface)
        m_interface->sendMessage(message);
}

void Client::cancelRequest(const MessageId &id)
{
    // An answer that was already on its way then finds no callback in handleMessage() and is
    // ignored.
    m_responseHandlers.remove(id);
    if (m_state == Initialized)
        sendNow(CancelRequest(CancelParameter(id)));
}

// A message without a method is an answer and goes to its callback by id. Otherwise registered
// handlers are asked first, so they can replace the built-in handling below. A notification nobody
// knows is ignored, while an unknown request gets an error reply, so that the server does not wait
// for it.
void Client::handleMessage(const JsonRpcMessage &message)
{
    const QJsonObject object = message.toJsonObject();
    const QString method = object.value(QLatin1String("method")).toString();
    if (method.isEmpty()) {
        if (!object.contains(QLatin1String("id")))
            return;
        // Taken out first: a callback runs once, even if it sends or cancels requests.
        const auto callback = m_responseHandlers.take(MessageId(object.value(QLatin1String("id"))));
        if (callback)
            callback(message);
        return;
    }
    // No reply is sent from here after a registered handler ran, so a handler for a request has to
    // answer it itself.
    if (const auto custom = m_customMethods.constFind(method); custom != m_customMethods.cend()) {
        (*custom)(message);
        return;
    }
    if (method == QLatin1String(PublishDiagnosticsParams::methodName)) {
        handleDiagnostics(
            PublishDiagnosticsParams(object.value(QLatin1String("params")).toObject()));
    } else if (method == QLatin1String("window/logMessage")
               || method == QLatin1String("window/showMessage")) {
        log(object.value(QLatin1String("params"))
                .toObject()
                .value(QLatin1String("message"))
                .toString());
    } else if (object.contains(QLatin1String("id"))) {
        // A request of the server the host does not serve.
        Response<std::nullptr_t, std::nullptr_t> response(
            MessageId(object.value(QLatin1String("id"))));
        ResponseError<std::nullptr_t> error;
        error.setCode(ResponseError<std::nullptr_t>::MethodNotFound);
        error.setMessage(tr("The client does not handle %1.").arg(method));
        response.setError(error);
        // Goes out directly because the server may ask before "initialize" is answered, when
        // sendMessage() would hold the reply back.
        sendNow(response);
    }
}

void Client::handleDiagnostics(const PublishDiagnosticsParams &params)
{
    const QList<QJsonObject> diagnostics = params.diagnostics();
    // An empty list is how a server clears a document's diagnostics, and it is not logged.
    if (!diagnostics.isEmpty()) {
        log(tr("%n diagnostics for %1", nullptr, int(diagnostics.size()))
                .arg(serverUriToHostPath(params.uri()).toUserOutput()));
    }
}

void Client::registerCustomMethod(const QString &method, const CustomMethodHandler &handler)
{
    // A second registration for the same method replaces the first.
    m_customMethods.insert(method, handler);
}

// Only logs: the state changes when the interface reports that it finished, not on an error.
void Client::setError(const QString &message)
{
    log(message);
}

// The cut applies to the message before the name is put in front. A text of 1500 characters
// becomes its first 1000 plus the 6 of the marker, and the name comes on top.
void Client::log(const QString &message) const
{
    // Much of what is logged is the server's own text: a line is kept readable, however much
    // the server sent.
    const QString text = message.size() > maxLogLineLength
                             ? message.left(maxLogLineLength) + QStringLiteral(" [...]")
                             : message;
    const QString line = m_name.isEmpty() ? text : m_name + QLatin1String(": ") + text;
    if (m_logTarget == LogTarget::Console)
        qDebug().noquote() << line;
    else
        Core::MessageManager::writeSilently(line);
}

bool Client::isSupportedFile(const Utils::FilePath &filePath, const QString &mimeType) const
{
    return m_languageFilter.isSupported(filePath, mimeType);
}

bool Client::isSupportedDocument(const TextEditor::TextDocument *document) const
{
    return m_languageFilter.isSupported(document);
}

bool Client::canOpenProject(ProjectExplorer::Project *project)
{
    Q_UNUSED(project)
    return true;
}

bool Client::fileBelongsToProject(const Utils::FilePath &filePath) const
{
    return ProjectExplorer::ProjectManager::projectForFile(filePath) != nullptr;
}

bool Client::supportsDocumentSymbols(const TextEditor::TextDocument *document) const
{
    return document && m_capabilities.value(QLatin1String("documentSymbolProvider")).toBool();
}

void Client::openDocument(TextEditor::TextDocument *document)
{
    if (!document || m_openDocuments.contains(document) || !isSupportedDocument(document))
        return;
    // A document that belongs to no project skips this check and is opened.
    if (ProjectExplorer::Project *project
        = ProjectExplorer::ProjectManager::projectForFile(document->filePath());
        project && !canOpenProject(project)) {
        return;
    }
    // The path is stored as it is now and used for later notifications, so the server keeps seeing
    // the URI it was given. The version starts at 0, with both flags false.
    m_openDocuments.insert(document, {document->filePath()});
    connect(document,
            &TextEditor::TextDocument::contentsChangedWithPosition,
            this,
            [this, document] { documentContentsChanged(document); });
    connect(document, &QObject::destroyed, this, [this, document] { forgetDocument(document); });
    // Before that state, the document stays unannounced, and the callback in initialize()
    // announces it.
    if (m_state == Initialized)
        sendOpenNotification(document);
    handleDocumentOpened(document);
}

void Client::sendOpenNotification(TextEditor::TextDocument *document)
{
    // The document must already be in the table, since operator[] would otherwise insert an empty
    // entry.
    OpenDocument &open = m_openDocuments[document];
    TextDocumentItem item;
    item.setUri(hostPathToServerUri(open.filePath));
    item.setLanguageId(TextDocumentItem::mimeTypeToLanguageId(document->mimeType()));
    // Edits made before the announcement are already counted: after three of them, didOpen carries
    // version 3 and the text as it is now.
    item.setVersion(open.version);
    item.setText(document->plainText());
    open.announced = true;
    // The full text just taken includes any edit still pending, so no didChange is due for it.
    open.changePending = false;
    sendNow(DidOpenTextDocumentNotification(DidOpenTextDocumentParams(item)));
}

void Client::documentContentsChanged(TextEditor::TextDocument *document)
{
    auto open = m_openDocuments.find(document);
    if (open == m_openDocuments.end())
        return;
    // Counted even if nothing will be sent, so documentVersion() follows the edits whatever the
    // server asked for.
    ++open->version;
    if (!open->announced)
        return; // didOpen will carry the text
    if (!serverWantsChanges())
        return;
    open->changePending = true;
    m_documentUpdateTimer.start();
}

bool Client::serverWantsChanges() const
{
    // "textDocumentSync" is a kind (0 is none) or an object whose "change" is the kind.
    const QJsonValue sync = m_capabilities.value(QLatin1String("textDocumentSync"));
    // Both 2 and an object with "change" set to 2 give the kind 2. Any kind other than 0 gets the
    // full text, as sendPendingDocumentChanges() sends no ranges.
    const QJsonValue kind = sync.isObject() ? sync.toObject().value(QLatin1String("change")) : sync;
    return kind.isUndefined() || kind.toInt() != 0;
}

void Client::sendPendingDocumentChanges()
{
    // This may be called ahead of the timer, which would otherwise fire again for changes already
    // sent.
    m_documentUpdateTimer.stop();
    if (m_state != Initialized)
        return;
    for (auto it = m_openDocuments.begin(); it != m_openDocuments.end(); ++it) {
        if (!it->changePending)
            continue;
        // Cleared before the signal below, so that a slot sending a message, which leads back
        // here, does not announce the same change twice.
        it->changePending = false;
        VersionedTextDocumentIdentifier identifier(hostPathToServerUri(it->filePath));
        // Edits gathered since the last update go out as one notification: three edits after
        // version 4 give a single didChange with version 7.
        identifier.setVersion(it->version);
        sendNow(DidChangeTextDocumentNotification(
            DidChangeTextDocumentParams(identifier, it.key()->plainText())));
        emit documentUpdated(it.key());
    }
}

void Client::closeDocument(TextEditor::TextDocument *document,
                           const std::optional<Utils::FilePath> &overwriteFilePath)
{
    const auto open = m_openDocuments.constFind(document);
    if (open == m_openDocuments.cend())
        return;
    // The server gets the last text before didClose; this sends the pending changes of the other
    // documents too.
    if (open->changePending)
        sendPendingDocumentChanges();
    // Opening the document again makes new connections. If the old ones stayed, each edit would be
    // counted twice.
    disconnect(document, nullptr, this, nullptr);
    forgetDocument(document, overwriteFilePath);
    handleDocumentClosed(document);
}

void Client::forgetDocument(TextEditor::TextDocument *document,
                            const std::optional<Utils::FilePath> &overwriteFilePath)
{
    // Also called while the document is being destroyed: only what is kept here is read.
    const auto open = m_openDocuments.constFind(document);
    if (open == m_openDocuments.cend())
        return;
    // Path and flag are copied first, because removing the entry invalidates the iterator. A given
    // overwrite path replaces the stored one in didClose.
    const Utils::FilePath filePath = overwriteFilePath.value_or(open->filePath);
    const bool announced = open->announced;
    m_openDocuments.remove(document);
    // A document the server never heard of is not reported as closed.
    if (announced && m_state == Initialized) {
        sendNow(DidCloseTextDocumentNotification(
            DidCloseTextDocumentParams(TextDocumentIdentifier(hostPathToServerUri(filePath)))));
    }
}

bool Client::documentOpen(const TextEditor::TextDocument *document) const
{
    // The cast only makes the pointer fit the key type; the document is not modified.
    return m_openDocuments.contains(const_cast<TextEditor::TextDocument *>(document));
}

TextEditor::TextDocument *Client::documentForFilePath(const Utils::FilePath &filePath) const
{
    for (auto it = m_openDocuments.cbegin(); it != m_openDocuments.cend(); ++it) {
        // Compares with the path stored at opening, not with the document's current one.
        if (it->filePath == filePath)
            return it.key();
    }
    return nullptr;
}

int Client::documentVersion(const Utils::FilePath &filePath) const
{
    for (const OpenDocument &open : m_openDocuments) {
        if (open.filePath == filePath)
            return open.version;
    }
    // The same value as for an open document without edits, so 0 does not tell whether the
    // document is open.
    return 0;
}

int Client::documentVersion(const DocumentUri &uri) const
{
    return documentVersion(serverUriToHostPath(uri));
}

DocumentUri::PathMapper Client::hostPathMapper() const
{
    // Servers of this host run on the same machine: paths are the same on both sides.
    return [](const Utils::FilePath &path) {
        return path;
    };
}

Utils::FilePath Client::serverUriToHostPath(const DocumentUri &uri) const
{
    return uri.toFilePath(hostPathMapper());
}

DocumentUri Client::hostPathToServerUri(const Utils::FilePath &path) const
{
    return DocumentUri::fromFilePath(path, hostPathMapper());
}

void Client::shutdown(int timeoutMs)
{
    // Without a completed handshake there is nothing to ask the server, so the client is deleted
    // from the event loop right away.
    if (m_state != Initialized) {
        m_state = Shutdown;
        deleteLater();
        return;
    }
    m_state = ShutdownRequested;
    // Answers to earlier requests no longer matter; clearing comes before the shutdown request
    // stores its own callback.
    m_responseHandlers.clear();
    m_waitingMessages.clear();
    // Reached from the answer and from the timeout. Whichever comes first changes the state, so
    // the other does nothing and "exit" is sent once. As it is queued before the client is
    // deleted, it reaches the interface before the interface's own deletion.
    auto finish = [this] {
        if (m_state != ShutdownRequested)
            return;
        sendNow(ExitNotification());
        m_state = Shutdown;
        deleteLater();
    };
    ShutdownRequest request;
    request.setResponseCallback([finish](const ShutdownRequest::Response &) { finish(); });
    // Stored by hand because sendMessage() refuses everything but "initialize" in the state just
    // set.
    if (const std::optional<ResponseHandler> handler = request.responseHandler())
        m_responseHandlers.insert(handler->id, handler->callback);
    // A server that never answers does not keep the client alive.
    QTimer::singleShot(timeoutMs, this, [this, finish] {
        if (m_state == ShutdownRequested)
            log(tr("The server did not answer \"shutdown\" in time."));
        finish();
    });
    sendNow(request);
}

} // namespace LanguageClient
