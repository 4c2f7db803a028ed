#pragma once

#include "llmcore/llmtypes.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace Tesselo::LLMCore {
class PromptTemplate;
class Provider;
} // namespace Tesselo::LLMCore

namespace Tesselo::Diagnostics {

struct CheckResult
{
    enum class Status { Pass, Fail, Skip };
    QString name;  // stable machine name, e.g. "settings-file", "credential-store",
                   // "completion.enabled",
                   // "completion.provider", "completion.url", "completion.server",
                   // "completion.model", "completion.template", "completion.key",
                   // "completion.probe", and the same with "chat." for chat
    QString title; // one line for people: "Code completion: server answering"
    Status status = Status::Skip;
    QString detail;      // the verdict; on failure, also what to do
    QJsonObject figures; // optional numbers, e.g. the probe's "firstByteMs", "totalMs",
                         // "tokensPerSecond"
};

QString statusName(CheckResult::Status status); // "pass", "fail", "skip"

// What the checks know of a provider, for the settings dialogs, the README's table and the
// credential store.

// The template offered for a provider: one it has an endpoint for, of the kind the requests of
// that type need ("Ollama Auto FIM" for code completion with Ollama, "Basic Chat" where
// completions go to the chat endpoint).
QString suggestedTemplate(const QString &providerName, LLMCore::RequestType type);
// Whether the template suits the provider for requests of that type, by the template check's
// rules that do not depend on the model: a fill-in-the-middle template needs an endpoint of its
// own at the provider, chat needs a chat template, and the provider must accept the request the
// template makes.
bool templateSuits(LLMCore::Provider &provider,
                   LLMCore::PromptTemplate &promptTemplate,
                   LLMCore::RequestType type);
// Whether requests to the provider fail without an API key (a local server's key is optional).
bool providerNeedsKey(const QString &providerName);

// Runs every setup check against the settings as they are now (applied values: the CLI applies
// its one-run overrides to the settings in memory before starting). Asynchronous: nothing
// blocks the event loop; each check's verdict is emitted as soon as it is known, in order.
// Every network step is bounded. Checks that cannot be run because an earlier one failed are
// reported with Status::Skip and say why.
class SetupCheck : public QObject
{
    Q_OBJECT
public:
    enum class Targets { CompletionAndChat, CompletionOnly, ChatOnly };
    explicit SetupCheck(QObject *parent = nullptr);
    ~SetupCheck() override;

    void setTargets(Targets targets);
    // Bound on each network step (server answering, model list); the probe has its own,
    // longer bound. For tests.
    void setTimeoutMs(int ms);
    void start();  // restarts if running
    void cancel(); // aborts network steps; finished() is not emitted after it
    bool isRunning() const;

    QList<CheckResult> results() const;
    bool allPassed() const; // no Fail among the results (Skip does not fail)
    // {"ok": bool, "checks": [{"name", "title", "status", "detail", ...figures}]}
    QJsonObject toJson() const;

    // What the probe asks: the code around the cursor of a completion, and a chat's one
    // message. Its request is the one the completion server or the chat client makes for them.
    static LLMCore::ContextData probeCompletionContext();
    static QString probeChatMessage();

signals:
    void checkFinished(const Tesselo::Diagnostics::CheckResult &result);
    void finished(bool allPassed);

private:
    class Run;
    std::unique_ptr<Run> m_run;
    QList<CheckResult> m_results;
    Targets m_targets = Targets::CompletionAndChat;
    int m_timeoutMs = 5000;
};

} // namespace Tesselo::Diagnostics
