#include "completecommand.h"

#include "commandsupport.h"
#include "invocation.h"
#include "sentrequest.h"
#include "serverwait.h"
#include "terminal.h"

#include "completion/completionstatus.h"
#include "completion/getcompletionrequest.h"
#include "completion/llmclientinterface.h"
#include "llmcore/provider.h"
#include "llmcore/providersmanager.h"
#include "llmcore/requesthandler.h"
#include "settings/generalsettings.h"

#include <languageserverprotocol/jsonrpcmessages.h>
#include <languageserverprotocol/lsptypes.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace Tesselo::Cli {

using namespace LanguageServerProtocol;

namespace {

// The proposal as the editor's client takes it: the first one, without the blanks at its end
// (its range never spans lines); one of blanks only is no proposal.
QString insertedText(const QJsonObject &reply)
{
    // A missing key or an empty list yields empty values all the way down, so a malformed reply
    // ends as an empty text.
    const QJsonArray completions = reply.value(QLatin1String("result"))
                                       .toObject()
                                       .value(QLatin1String("completions"))
                                       .toArray();
    QString text = completions.at(0).toObject().value(QLatin1String("text")).toString();
    qsizetype end = text.size();
    // "foo();" followed by a line feed and two blanks has 9 characters and is cut to 6. Blanks
    // alone are cut to nothing, which run reports as a failure.
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

// The place as the protocol counts: lines and characters from 0. Empty error when the file has
// that place.
Position positionIn(const FileText &file, const CompleteCommand::Place &place, QString *error)
{
    const int lines = file.lineCount();
    if (place.line < 1 || place.line > lines) {
        *error = QStringLiteral("%1 has %2 line%3: there is no line %4")
                     .arg(place.file)
                     .arg(lines)
                     .arg(lines == 1 ? QString() : QStringLiteral("s"))
                     .arg(place.line);
        return {};
    }
    const int length = int(file.line(place.line - 1).size());
    if (place.column < 1 || place.column > length + 1) {
        *error = QStringLiteral("line %1 of %2 has %3 character%4: there is no column %5 "
                                "(1 to %6)")
                     .arg(place.line)
                     .arg(place.file)
                     .arg(length)
                     .arg(length == 1 ? QString() : QStringLiteral("s"))
                     .arg(place.column)
                     .arg(length + 1);
        return {};
    }
    return Position(place.line - 1, place.column - 1);
}

} // namespace

// Splits from the right, so colons within the path stay in the file name. Only the form is checked
// here: a line of 0 passes and is refused by positionIn, once the document is open.
CompleteCommand::Place CompleteCommand::parsePlace(const QString &argument, QString *error)
{
    Place place;
    const qsizetype columnColon = argument.lastIndexOf(QLatin1Char(':'));
    // The guard keeps the start index from going negative, which lastIndexOf would count from the
    // end of the text.
    const qsizetype lineColon
        = columnColon > 0 ? argument.lastIndexOf(QLatin1Char(':'), columnColon - 1) : -1;
    bool lineOk = false;
    bool columnOk = false;
    // Strictly above 0, so an empty file name is refused too: both flags stay false and lead to
    // the error below.
    if (lineColon > 0) {
        place.file = argument.left(lineColon);
        place.line = argument.mid(lineColon + 1, columnColon - lineColon - 1).toInt(&lineOk);
        place.column = argument.mid(columnColon + 1).toInt(&columnOk);
    }
    if (!lineOk || !columnOk) {
        *error = QStringLiteral("\"%1\" is not FILE:LINE:COLUMN (for example main.cpp:12:5)")
                     .arg(argument);
    }
    return place;
}

int CompleteCommand::run(const Invocation &invocation)
{
    QString error;
    const Place place = parsePlace(invocation.arguments.constFirst(), &error);
    if (!error.isEmpty()) {
        Terminal::error(error);
        return ExitCode::usage;
    }
    // The server reads the text around the cursor from the file's text: no editor, and no text
    // document, is needed for that.
    const std::optional<FileText> file = readTextFile(place.file, &error);
    if (!file) {
        Terminal::error(error);
        return ExitCode::failure;
    }
    const Position position = positionIn(*file, place, &error);
    if (!error.isEmpty()) {
        Terminal::error(error);
        return ExitCode::failure;
    }

    GetCompletionParams params;
    params.setUri(DocumentUri::fromFilePath(file->filePath(), {}).toString());
    params.setVersion(0);
    params.setPosition(position);
    const GetCompletionRequest request(params);
    const QString requestId = request.toJsonObject().value(QLatin1String("id")).toString();

    const Settings::GeneralSettings &general = Settings::generalSettings();
    const LLMCore::Provider *provider = LLMCore::ProvidersManager::instance()->getProviderByName(
        general.ccProvider.expandedValue());

    // The server and its interface on this thread: the tool has no host client to give the
    // interface a thread of its own.
    CompletionServer completionServer;
    completionServer.setFileLookup([&file](const Utils::FilePath &filePath) {
        return filePath == file->filePath() ? &*file : nullptr;
    });
    LLMClientInterface server(&completionServer);
    LLMCore::RequestHandler *handler = &completionServer.modelRequests();
    ServerWait wait(QStringLiteral("Waiting for ") + serverOf(general.ccUrl.expandedValue()),
                    invocation.timeoutMs(defaultTimeoutMs));

    wait.followRequests(handler, provider, invocation.showRequest && !invocation.json);
    const SentRequest &sent = wait.sent();
    QJsonObject reply;
    QObject::connect(&server,
                     &LanguageClient::BaseClientInterface::messageReceived,
                     &wait,
                     [&](const JsonRpcMessage &message) {
                         if (message.toJsonObject().value(QLatin1String("id")).toString()
                             != requestId)
                             return;
                         reply = message.toJsonObject();
                         wait.finish(ExitCode::success);
                     });
    // A request the server does not answer has failed: the handler says why.
    QObject::connect(
        handler,
        &LLMCore::RequestHandler::requestFinished,
        &wait,
        [&](const QString &id, bool success, const QString &errorString) {
            if (id != requestId || wait.isFinished())
                return;
            Terminal::error(
                success ? QStringLiteral("the reply from %1 held no suggestion").arg(sent.url)
                        : QStringLiteral("the completion request to %1 failed: %2")
                              .arg(sent.url, errorString));
            wait.finish(ExitCode::failure);
        });
    // The plug-in's own way of cancelling: the server aborts the model request, which closes
    // its connection.
    wait.setCancel([&server, &requestId] {
        server.sendMessage(JsonRpcMessage(CancelRequest(CancelParameter(MessageId(requestId)))));
    });

    // The server tells the completion status why a request went nowhere.
    CompletionStatus &status = CompletionStatus::instance();
    status.reset();
    server.sendMessage(JsonRpcMessage(request));
    if (sent.isEmpty() && !wait.isFinished()) {
        // Refused before it went out: no provider or template by that name, a body the
        // provider does not take. The server answers nothing.
        Terminal::error(QStringLiteral("the completion request was not sent: %1")
                            .arg(ServerWait::notSentReason(status.lastError())));
        return ExitCode::failure;
    }
    const int code = wait.exec();
    if (code != ExitCode::success)
        return code;

    const QString text = insertedText(reply);
    if (invocation.json) {
        const QJsonObject shown = invocation.showRequest
                                      ? QJsonObject{{QLatin1String("request"), sent.toJson()},
                                                    {QLatin1String("reply"), reply}}
                                      : reply;
        Terminal::out(QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Indented)));
    }
    if (text.isEmpty()) {
        Terminal::error(QStringLiteral("the model's suggestion from %1 is empty").arg(sent.url));
        return ExitCode::failure;
    }
    if (!invocation.json)
        Terminal::out(text + QLatin1Char('\n'));
    return ExitCode::success;
}

} // namespace Tesselo::Cli
