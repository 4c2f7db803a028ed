#include "chatcommand.h"

#include "commandsupport.h"
#include "invocation.h"
#include "sentrequest.h"
#include "serverwait.h"
#include "terminal.h"

#include "ChatView/chatmodel.h"
#include "ChatView/clientinterface.h"
#include "llmcore/provider.h"
#include "llmcore/providersmanager.h"
#include "llmcore/requesthandler.h"
#include "settings/chatassistantsettings.h"
#include "settings/generalsettings.h"

#include <texteditor/textdocument.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace Tesselo::Cli {

int ChatCommand::run(const Invocation &invocation)
{
    const QString message = invocation.arguments.join(QLatin1Char(' '));
    // Opened, the file is the current editor's: the chat shares the current file.
    if (invocation.file) {
        QString error;
        if (!openTextFile(*invocation.file, &error)) {
            Terminal::error(error);
            return ExitCode::failure;
        }
    }

    const Settings::GeneralSettings &general = Settings::generalSettings();
    // Built now, before the request: building it reads the credential store, whose complaints
    // belong to no request.
    Settings::chatAssistantSettings();
    const LLMCore::Provider *provider = LLMCore::ProvidersManager::instance()->getProviderByName(
        general.caProvider.expandedValue());

    Chat::ChatModel model;
    model.setTokensThreshold(int(Settings::chatAssistantSettings().caTokensThreshold()));
    Chat::ClientInterface client(&model);
    LLMCore::RequestHandler *handler = client.requestHandler();
    ServerWait wait(QStringLiteral("Waiting for ") + serverOf(general.caUrl.expandedValue()),
                    invocation.timeoutMs(defaultTimeoutMs));

    wait.followRequests(handler, provider, invocation.showRequest && !invocation.json);
    const SentRequest &sent = wait.sent();
    // The reply's text as far as it has been printed; the handler hands over all of it every
    // time, and only what is new is written.
    QString printed;
    // A reply cut short leaves its last line open; a message after it goes on a line of its
    // own.
    bool lineEnded = false;
    const auto endLine = [&] {
        if (!invocation.json && !lineEnded && !printed.isEmpty() && !printed.endsWith('\n'))
            Terminal::out(QStringLiteral("\n"));
        lineEnded = true;
    };
    QObject::connect(
        handler,
        &LLMCore::RequestHandler::completionReceived,
        &wait,
        [&](const QString &text, const QJsonObject &request, bool isComplete) {
            if (wait.isFinished() || request.value(QLatin1String("id")).toString() != sent.id)
                return;
            if (!invocation.json) {
                const QString added = text.startsWith(printed) ? text.mid(printed.size()) : text;
                if (!added.isEmpty()) {
                    // The text arriving shows the progress now.
                    wait.progress().stop();
                    Terminal::out(added);
                }
            }
            printed = text;
            if (!isComplete)
                return;
            endLine();
            if (text.trimmed().isEmpty()) {
                Terminal::error(QStringLiteral("the model's reply from %1 is empty").arg(sent.url));
                wait.finish(ExitCode::failure);
                return;
            }
            wait.finish(ExitCode::success);
        });
    QObject::connect(
        &client, &Chat::ClientInterface::errorOccurred, &wait, [&](const QString &error) {
            if (wait.isFinished())
                return;
            endLine();
            Terminal::error(
                sent.isEmpty()
                    ? QStringLiteral("the chat request was not sent: %1").arg(error)
                    : QStringLiteral("the chat request to %1 failed: %2").arg(sent.url, error));
            wait.finish(ExitCode::failure);
        });
    // Ended without an error and without the model's end: nothing complete came.
    QObject::connect(handler,
                     &LLMCore::RequestHandler::requestFinished,
                     &wait,
                     [&](const QString &id, bool success, const QString &) {
                         if (!success || id != sent.id || wait.isFinished())
                             return;
                         endLine();
                         Terminal::error(QStringLiteral("the reply from %1 ended before the "
                                                        "model finished")
                                             .arg(sent.url));
                         wait.finish(ExitCode::failure);
                     });
    wait.setCancel([&client, &endLine] {
        client.cancelRequest();
        endLine();
    });

    // A request the client refuses says why through errorOccurred, which ends the wait.
    client.sendMessage(message, invocation.file.has_value());
    if (sent.isEmpty() && !wait.isFinished()) {
        Terminal::error(
            QStringLiteral("the chat request was not sent: %1").arg(ServerWait::notSentReason({})));
        return ExitCode::failure;
    }
    const int code = wait.exec();
    endLine();
    if (invocation.json && code == ExitCode::success) {
        QJsonObject shown{{QLatin1String("reply"), printed}};
        if (invocation.showRequest)
            shown.insert(QLatin1String("request"), sent.toJson());
        Terminal::out(QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Indented)));
    }
    return code;
}

} // namespace Tesselo::Cli
