#pragma once

#include <QString>

namespace Tesselo::LLMCore::ReplyLimits {

// What a model server can make the plug-in hold or wait for. Past a bound the request ends as a
// failure, with a log line that names the bound; the text received so far is kept.
inline constexpr qsizetype maxLineBytes = 1024 * 1024;           // one line of a streamed reply
inline constexpr qsizetype maxReplyTextChars = 16 * 1024 * 1024; // one reply's model text
inline constexpr qsizetype maxModelListBytes = 8 * 1024 * 1024;  // one model-list body
inline constexpr int inactivityTimeoutMs = 60 * 1000;            // no byte of a model reply
inline constexpr int modelListTimeoutMs = 10 * 1000;             // a whole model listing

// A non-streamed reply is one document holding the model's text: its body is held until it is
// complete, so it is bounded like the text.
inline constexpr qsizetype maxDocumentBytes = maxReplyTextChars;

// A server's error text is logged at most this long.
inline constexpr qsizetype maxLoggedErrorChars = 1000;

// The text cut to maxLoggedErrorChars, marked where it was cut.
inline QString forLog(const QString &serverText)
{
    if (serverText.size() <= maxLoggedErrorChars)
        return serverText;
    return serverText.left(maxLoggedErrorChars) + QStringLiteral(" [...]");
}

} // namespace Tesselo::LLMCore::ReplyLimits
