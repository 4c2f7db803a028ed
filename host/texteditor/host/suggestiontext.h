#pragma once

#include <QString>

namespace TextEditor {

class TextSuggestion;

namespace Host {

// What the editor still draws of the suggestion at its current position: its text past what is
// already typed. For the host's tests; plug-ins keep their own proposals.
QString remainingText(const TextSuggestion &suggestion);

} // namespace Host
} // namespace TextEditor
