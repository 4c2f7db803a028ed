#pragma once

#include "llmconfig.h"
#include "llmtypes.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Tesselo::LLMCore {

// How much of the document a completion request reads around the cursor, and which extras go
// into its system instruction.
struct CompletionContextSettings
{
    bool readFullFile = false;
    int linesBeforeCursor = 50;
    int linesAfterCursor = 30;
    bool useFilePath = false;
    bool useProjectChanges = false;
};

// What a code-completion request reads of the settings, as plain values. Taken at once on the
// GUI thread when the request starts (Settings::completionRequestSettings()), so the request
// never reads a setting half-way, or from another thread.
struct CompletionRequestSettings
{
    QString providerName;
    QString templateName;
    QString url;
    QString model;
    bool stream = false;
    bool multiLineCompletion = false;
    bool useSystemPrompt = false;
    QString systemPrompt;
    CompletionContextSettings context;
};

// What a chat request reads of the settings, as plain values; see CompletionRequestSettings.
struct ChatRequestSettings
{
    QString providerName;
    QString templateName;
    QString url;
    QString model;
    bool stream = false;
    bool useSystemPrompt = false;
    QString systemPrompt;
};

// A request body and its configuration, ready for the request handler, or why there is none.
struct BuiltRequest
{
    enum class Failure { None, NoProvider, NoTemplate, NotValid };

    Failure failure = Failure::None;
    // Filled as far as building got; for NotValid the whole body the provider refused.
    LLMConfig config;
    // NotValid: the provider's objections to the body.
    QStringList errors;

    // NoProvider, NoTemplate: the name in the settings that found nothing.
    QString missingName;

    bool isValid() const { return failure == Failure::None; }
    // "No provider found with name: %1" or "No template found with name: %1"; empty for the
    // other outcomes.
    QString lookupFailure() const;
};

// The one place where request bodies are built: the completion server, the chat client and the
// setup check's probe all send what these make. Each looks the provider and the template up by
// name, writes "model", "stream" and the prompt in the shape the provider speaks, lets the
// template and then the provider adapt the body, and lets the provider check it last. Run on
// the GUI thread: the providers read their sampling parameters and keys as they shape a body.
class RequestBuilder
{
public:
    // The completion of `context`: its prefix and suffix around the cursor, and its system
    // text, which follows the configured system prompt.
    static BuiltRequest completionRequest(const CompletionRequestSettings &settings,
                                          const ContextData &context);

    // The answer to `message`, the user's newest message, with the conversation `history`
    // (oldest first, that message included unless the history dropped it) and `sharedContext`
    // (the text of a file the user shares, or empty) after the system prompt.
    static BuiltRequest chatRequest(const ChatRequestSettings &settings,
                                    const QString &message,
                                    const QList<Message> &history,
                                    const QString &sharedContext);

    // A chat's "messages": the system entry first, present even when empty, then the user's
    // messages and the replies in order; entries of the system role in the history are left
    // out.
    static QJsonArray chatMessages(const QString &systemPrompt, const QList<Message> &history);
};

} // namespace Tesselo::LLMCore
