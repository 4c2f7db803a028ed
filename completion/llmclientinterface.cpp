#include "llmclientinterface.h"

#include "completionstatus.h"
#include "documentcontextreader.h"
#include "filetext.h"
#include "getcompletionrequest.h"
#include "suggestionsteps.h"

#include "llmcore/logger.h"
#include "llmcore/prompttemplate.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/threadcheck.h"
#include "settings/codecompletionsettings.h"
#include "settings/generalsettings.h"
#include "settings/requestsettings.h"

#include <languageserverprotocol/initializemessages.h>
#include <languageserverprotocol/shutdownmessages.h>
#include <languageserverprotocol/textsynchronization.h>
#include <texteditor/textdocument.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QUrl>

namespace Tesselo {

using namespace LanguageServerProtocol;

namespace {

void log(const QString &message)
{
    Logger::instance().log(message, true);
}

CompletionStatus &status()
{
    return CompletionStatus::instance();
}

// The id as the server keys its requests by: the JSON string, or empty for any other value.
// Replies copy the id itself, whatever its type.
QString requestIdOf(const QJsonObject &message)
{
    return message.value(QLatin1String("id")).toString();
}

GetCompletionParams paramsOf(const QJsonObject &request)
{
    return GetCompletionParams(request.value(QLatin1String("params")).toObject());
}

// The answer to a request: its id copied as it came, whatever its JSON type.
QJsonObject responseTo(const QJsonObject &request, const QJsonValue &result)
{
    return QJsonObject{
        {QLatin1String("jsonrpc"), QStringLiteral("2.0")},
        {QLatin1String("id"), request.value(QLatin1String("id"))},
        {QLatin1String("result"), result},
    };
}

QString indented(const QJsonDocument &document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

} // namespace

CompletionServer::CompletionServer(QObject *parent)
    : QObject(parent)
{
    connect(&requestHandler,
            &LLMCore::RequestHandler::completionReceived,
            this,
            &CompletionServer::replyWithCompletion);
    // A request that fails gets no reply; its start time is not needed any more. One that was
    // answered has had it taken already, and the status has its success: what the reply does
    // afterwards (a single line's rest aborted) is no news. A reply that ended cleanly without
    // a completion leaves the user waiting for nothing, which is a failure too.
    connect(&requestHandler,
            &LLMCore::RequestHandler::requestFinished,
            this,
            [this](const QString &requestId, bool success, const QString &errorString) {
                requestStartTimes.remove(requestId);
                m_suggestionContexts.remove(requestId);
                status().requestFailed(requestId,
                                       success ? QStringLiteral("the model's reply ended "
                                                                "without a completion")
                                               : errorString);
            });
}

// Requests still waiting get no answer from this server any more; they are not failures. Their
// model requests are aborted with the handler.
CompletionServer::~CompletionServer()
{
    TESSELO_ASSERT_GUI_THREAD();
    disconnect(&requestHandler, nullptr, this, nullptr);
    for (auto it = requestStartTimes.cbegin(); it != requestStartTimes.cend(); ++it)
        status().requestCancelled(it.key());
}

void CompletionServer::handleMessage(const QJsonObject &message)
{
    TESSELO_ASSERT_GUI_THREAD();
    const QString method = message.value(QLatin1String("method")).toString();

    if (method == QLatin1String(InitializeRequest::methodName)) {
        onInitialize(message);
    } else if (method == QLatin1String(InitializedNotification::methodName)) {
        // Nothing to set up.
    } else if (method == QLatin1String(ShutdownRequest::methodName)) {
        onShutdown(message);
    } else if (method == QLatin1String(DidOpenTextDocumentNotification::methodName)
               || method == QLatin1String(DidChangeTextDocumentNotification::methodName)
               || method == QLatin1String(DidCloseTextDocumentNotification::methodName)) {
        // Documents are read from the editor when a request comes; their edits arrive as
        // ranges (incremental sync) and nothing of them needs keeping.
    } else if (method == QLatin1String(GetCompletionRequest::methodName)) {
        beginTiming(requestIdOf(message));
        status().requestStarted(requestIdOf(message));
        onCompletionRequest(message);
    } else if (method == QLatin1String(CancelRequest::methodName)) {
        onCancelRequest(message);
    } else if (method == QLatin1String(ExitNotification::methodName)) {
        // Nothing runs that would have to end.
    } else {
        log(QStringLiteral("Unknown method: %1").arg(method));
    }
}

void CompletionServer::onInitialize(const QJsonObject &request)
{
    const QJsonObject capabilities{
        // Incremental: an edit costs the client its range and text, not a copy of the document.
        {QLatin1String("textDocumentSync"), 2},
        {QLatin1String("completionProvider"),
         QJsonObject{{QLatin1String("resolveProvider"), false}}},
        {QLatin1String("hoverProvider"), true},
    };
    const QJsonObject serverInfo{
        {QLatin1String("name"), QStringLiteral("Tesselo LSP Server")},
        {QLatin1String("version"), QStringLiteral("0.1")},
    };
    const QJsonObject result{
        {QLatin1String("capabilities"), capabilities},
        {QLatin1String("serverInfo"), serverInfo},
    };
    emit answered(responseTo(request, result));
}

void CompletionServer::onShutdown(const QJsonObject &request)
{
    emit answered(responseTo(request, QJsonValue::Null));
}

LLMCore::ContextData
CompletionServer::readContext(const QJsonObject &request,
                              const LLMCore::CompletionContextSettings &settings)
{
    const GetCompletionParams params = paramsOf(request);
    const Utils::FilePath filePath = Utils::FilePath::fromString(QUrl(params.uri()).toLocalFile());
    const Position position = params.position();
    if (m_fileLookup) {
        if (const FileText *file = m_fileLookup(filePath)) {
            return DocumentContextReader(*file, settings)
                .prepareContext(position.line(), position.character());
        }
    } else if (TextEditor::TextDocument *textDocument
               = TextEditor::TextDocument::textDocumentForFilePath(filePath)) {
        return DocumentContextReader(textDocument, settings)
            .prepareContext(position.line(), position.character());
    }
    log(QStringLiteral("Error: Document is not available for") + filePath.toString());
    return {};
}

// Reads top to bottom as the request's road: the settings and the context taken as values, the
// body built, the request sent. Every exit before the model request is sent ends the request
// without a reply, so the guard drops its start time on the way out and tells the status why the
// request went nowhere.
void CompletionServer::onCompletionRequest(const QJsonObject &request)
{
    const QString requestId = requestIdOf(request);
    QString failure;
    auto dropStartTime = qScopeGuard([this, &requestId, &failure] {
        requestStartTimes.remove(requestId);
        status().requestFailed(requestId, failure);
    });

    const LLMCore::CompletionRequestSettings settings = Settings::completionRequestSettings();
    const LLMCore::ContextData context = readContext(request, settings.context);

    const LLMCore::BuiltRequest built
        = LLMCore::RequestBuilder::completionRequest(settings, context);
    if (built.failure == LLMCore::BuiltRequest::Failure::NotValid) {
        failure = QStringLiteral("The request does not suit the provider: %1")
                      .arg(built.errors.join(QLatin1String("; ")));
        log(QStringLiteral("Validate errors for fim request:"));
        Logger::instance().logMessages(built.errors, true);
        return;
    }
    if (!built.isValid()) {
        failure = built.lookupFailure();
        log(failure);
        return;
    }

    dropStartTime.dismiss();
    m_suggestionContexts.insert(
        requestId,
        {context.suffix,
         built.config.promptTemplate ? built.config.promptTemplate->stopWords() : QStringList(),
         !built.config.multiLineCompletion,
         false});
    requestHandler.sendLLMRequest(built.config, request);
}

void CompletionServer::replyWithCompletion(const QString &completion,
                                           const QJsonObject &request,
                                           bool isComplete)
{
    const QString requestId = requestIdOf(request);
    // A text cut short (a stream that broke off, a reply past its bounds, a server that went
    // silent) may end anywhere, in the middle of a word or a statement: it is not offered. The
    // request ends without a reply, as a failed one does, and its failure drops its start time.
    if (!isComplete) {
        log(QStringLiteral("Completion for %1 not sent: the model's reply ended unfinished")
                .arg(requestId));
        return;
    }

    // The template is looked up again: the setting may have changed while the request ran. A
    // name that no longer leads to a template says nothing of its type, so the text is taken as
    // it came.
    const LLMCore::PromptTemplate *promptTemplate
        = LLMCore::PromptTemplateManager::instance()->getFimTemplateByName(
            Settings::generalSettings().ccTemplate.expandedValue());
    SuggestionContext context = m_suggestionContexts.take(requestId);
    context.instructReply = promptTemplate && promptTemplate->type() == LLMCore::TemplateType::Chat
                            && Settings::codeCompletionSettings().ccSmartProcessInstructText();
    const SuggestionSteps::Outcome outcome = SuggestionSteps::run(completion, context);
    for (const QString &step : outcome.changedBy)
        log(QStringLiteral("Suggestion for %1 changed by step \"%2\"").arg(requestId, step));

    // The proposal is put in at the cursor: its range is empty, so taking it replaces none of
    // the text after the cursor. A dropped suggestion is answered with none, so that the client
    // knows the request is over.
    const Position position = paramsOf(request).position();
    GetCompletionResponse result;
    if (outcome.dropped()) {
        log(QStringLiteral("Suggestion for %1 dropped: %2 (step \"%3\")")
                .arg(requestId, outcome.dropReason, outcome.droppedBy));
        result.setCompletions({});
    } else {
        result.setCompletions({Completion(outcome.text, Range(position, position), position)});
    }
    result.setIsIncomplete(!isComplete);
    const QJsonObject resultObject = result;

    const QJsonObject reply = responseTo(request, resultObject);

    log(QStringLiteral("Completions: \n%1")
            .arg(indented(
                QJsonDocument(resultObject.value(QLatin1String("completions")).toArray()))));
    log(QStringLiteral("Full response: \n%1").arg(indented(QJsonDocument(reply))));

    endTiming(requestId);
    if (outcome.dropped())
        status().requestDropped(requestId, outcome.dropReason);
    else
        status().requestSucceeded(requestId);
    emit answered(reply);
}

void CompletionServer::onCancelRequest(const QJsonObject &request)
{
    const QString requestId
        = request.value(QLatin1String("params")).toObject().value(QLatin1String("id")).toString();
    // A cancelled request is never answered, whether its model request still ran or not. The
    // status learns of it first: the abort reports the reply as failed on its way.
    requestStartTimes.remove(requestId);
    m_suggestionContexts.remove(requestId);
    status().requestCancelled(requestId);
    if (requestHandler.cancelRequest(requestId))
        log(QStringLiteral("Request %1 cancelled successfully").arg(requestId));
    else
        log(QStringLiteral("Request %1 not found").arg(requestId));
}

void CompletionServer::beginTiming(const QString &requestId)
{
    requestStartTimes.insert(requestId, QDateTime::currentMSecsSinceEpoch());
}

void CompletionServer::endTiming(const QString &requestId)
{
    const auto found = requestStartTimes.constFind(requestId);
    if (found == requestStartTimes.cend())
        return;
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - found.value();
    requestStartTimes.erase(found);
    logDuration(requestId, QStringLiteral("TotalCompletionTime"), elapsed);
}

void CompletionServer::logDuration(const QString &requestId, const QString &step, qint64 elapsedMs)
{
    log(QStringLiteral("Performance: %1 %2 took %3 ms")
            .arg(requestId, step, QString::number(elapsedMs)));
}

LLMClientInterface::LLMClientInterface(CompletionServer *server)
{
    // Made here, on the server's thread, before the host moves this interface to its own: the
    // server takes each message on its thread, and its answers are sent from this one's.
    connect(this, &LLMClientInterface::messageArrived, server, &CompletionServer::handleMessage);
    connect(server, &CompletionServer::answered, this, [this](const QJsonObject &answer) {
        emit messageReceived(JsonRpcMessage(answer));
    });
}

Utils::FilePath LLMClientInterface::serverDeviceTemplate() const
{
    return Utils::FilePath::fromString(QStringLiteral("Tesselo"));
}

void LLMClientInterface::startImpl()
{
    emit started();
}

void LLMClientInterface::sendData(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return;
    emit messageArrived(document.object());
}

void LLMClientInterface::parseCurrentMessage() {}

} // namespace Tesselo
