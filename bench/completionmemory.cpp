// Sends 10,000 completion requests through one completion server to a loopback model server and
// prints the process's resident memory along the way: it must stay flat. Most requests are
// answered; every tenth is cancelled while its model server keeps silent, and every tenth gets a
// stream that ends before the model finished, so no reply comes for either. At the end the
// server must know of no request any more.
//
// Usage: tesselo-bench-completionmemory [REQUESTS]

#include "completion/getcompletionrequest.h"
#include "completion/llmclientinterface.h"
#include "llmcore/logger.h"
#include "llmcore/providersmanager.h"
#include "providers/ollamaprovider.h"
#include "settings/codecompletionsettings.h"
#include "settings/generalsettings.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <coreplugin/editormanager/editormanager.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

using namespace Tesselo;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

// The resident memory of this process in MiB, or -1 where it cannot be read.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

ScriptedReply answered()
{
    return ScriptedReply::stream({"{\"response\":\"value = compute(\",\"done\":false}\n",
                                  "{\"response\":\"input);\",\"done\":false}\n",
                                  "{\"response\":\"\",\"done\":true}\n"});
}

ScriptedReply cutShort()
{
    return ScriptedReply::stream({"{\"response\":\"value = \",\"done\":false}\n"});
}

QString documentText()
{
    QString text;
    for (int line = 0; line < 400; ++line)
        text += QStringLiteral("    int value%1 = compute(value%2, %1);\n").arg(line).arg(line - 1);
    return text;
}

// Runs the event loop until `done` holds, for at most 10 s.
template<typename Condition>
bool waitFor(const Condition &done)
{
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of its own: nothing the user set changes the run, and nothing of the run stays.
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("TESSELO_HOST_SETTINGS_PATH"))
        qputenv("TESSELO_HOST_SETTINGS_PATH", home.path().toUtf8());
    QApplication app(argc, argv);
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    // Logging is on, as when a user looks into a problem; only the last lines are kept, to show
    // what happened when a request does not end.
    QStringList lastLines;
    Logger::instance().setSink([&lastLines](const QStringList &lines, bool) {
        lastLines += lines;
        if (lastLines.size() > 40)
            lastLines.remove(0, lastLines.size() - 40);
    });
    Logger::instance().setLoggingEnabled(true);

    LLMCore::ProvidersManager::instance()->registerProvider<Providers::OllamaProvider>();
    Templates::registerTemplates();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.cpp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.write(documentText().toUtf8());
    file.close();
    if (!Core::EditorManager::openEditor(Utils::FilePath::fromString(path))) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    const QString uri = QUrl::fromLocalFile(path).toString();

    TestModelServer model;
    Settings::generalSettings().enableLogging.setValue(true);
    Settings::generalSettings().ccProvider.setValue(QStringLiteral("Ollama"));
    Settings::generalSettings().ccTemplate.setValue(QStringLiteral("Ollama Auto FIM"));
    Settings::generalSettings().ccModel.setValue(QStringLiteral("bench-model"));
    Settings::generalSettings().ccUrl.setValue(model.baseUrl());
    Settings::codeCompletionSettings().ccStream.setValue(true);
    Settings::codeCompletionSettings().ccMultilineCompletion.setValue(true);
    Settings::codeCompletionSettings().ccUseFilePathInContext.setValue(true);

    CompletionServer completionServer;
    LLMClientInterface server(&completionServer);
    int replies = 0;
    QObject::connect(&server,
                     &LanguageClient::BaseClientInterface::messageReceived,
                     &server,
                     [&replies](const LanguageServerProtocol::JsonRpcMessage &) { ++replies; });

    const double initialMiB = residentMiB();
    std::printf("resident memory before the first request: %.1f MiB\n", initialMiB);
    std::printf("%-10s %-12s %-10s %s\n", "requests", "resident MiB", "replies", "pending");
    QElapsedTimer clock;
    clock.start();
    double startMiB = -1;
    int expectedReplies = 0;
    for (int i = 0; i < total; ++i) {
        // The model server keeps every request it received; what it keeps is not ours to count.
        if (i % 100 == 0) {
            model.reset();
            model.setDefaultReply(answered());
        }
        const int kind = i % 10;
        if (kind == 8)
            model.enqueue(cutShort());
        else if (kind == 9)
            model.enqueue(ScriptedReply::never());

        GetCompletionParams params;
        params.setUri(uri);
        params.setVersion(1);
        params.setPosition(LanguageServerProtocol::Position(200 + i % 100, 8));
        const GetCompletionRequest request(params);
        const QString id = request.id().toString();
        const int receivedBefore = model.requestCount();
        server.sendMessage(request);

        bool ok = true;
        if (kind == 9) {
            ok = waitFor([&] { return model.requestCount() > receivedBefore; });
            server.sendMessage(LanguageServerProtocol::CancelRequest(
                LanguageServerProtocol::CancelParameter(request.id())));
        } else if (kind == 8) {
            ok = waitFor([&] { return !completionServer.startTimes().contains(id); });
        } else {
            ++expectedReplies;
            ok = waitFor([&] { return replies == expectedReplies; });
        }
        if (!ok) {
            std::fprintf(
                stderr, "request %d did not end\n%s\n", i, qPrintable(lastLines.join('\n')));
            return 1;
        }

        // Replies are deleted later, from the event loop; this program drives the loop itself
        // and never returns to one that would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The first thousand warm the caches and the connection pool.
        if (i + 1 == 1000)
            startMiB = residentMiB();
        if ((i + 1) % 1000 == 0) {
            std::printf("%-10d %-12.1f %-10d %d\n",
                        i + 1,
                        residentMiB(),
                        replies,
                        int(completionServer.startTimes().size()));
            std::fflush(stdout);
        }
    }
    const double endMiB = residentMiB();
    std::printf("\n%d requests in %.1f s; resident memory after 1,000: %.1f MiB, at the end: %.1f "
                "MiB; requests the server still knows: %d\n",
                total,
                clock.elapsed() / 1000.0,
                startMiB,
                endMiB,
                int(completionServer.startTimes().size()));
    return completionServer.startTimes().isEmpty() ? 0 : 1;
}
