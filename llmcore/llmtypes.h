#pragma once

#include <QString>

namespace Tesselo::LLMCore {

// Which settings a provider reads its sampling parameters from, and how the request handler
// treats the reply.
enum class RequestType : int { CodeCompletion = 0, Chat = 1 };

// Fim templates format a fill-in-the-middle prompt from prefix and suffix; Chat templates work
// on a message list (and may still serve code completion with an instruct model).
enum class TemplateType : int { Chat = 0, Fim = 1 };

// The request shape MessageBuilder writes.
enum class ProvidersApi : int { Ollama = 0, OpenAI = 1 };

enum class MessageRole : int { System = 0, User = 1, Assistant = 2 };

struct Message
{
    MessageRole role = MessageRole::User;
    QString content;
};

// The code context handed to a template.
struct ContextData
{
    QString prefix;       // text before the cursor, or the user's message for chat
    QString suffix;       // text after the cursor; empty for chat
    QString systemPrompt; // text meant for the model's system instruction
};

} // namespace Tesselo::LLMCore
