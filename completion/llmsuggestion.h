#pragma once

#include <texteditor/textsuggestion.h>

namespace Tesselo {

// A model's completion shown at the cursor. The whole accept is the editor's; the word and line
// accepts put in the next piece of the text and, when that piece ends a line, leave a new
// suggestion for the rest on the line below. Nothing the user wrote after the cursor is
// replaced, neither in the editor nor in what is shown.
class LLMSuggestion : public TextEditor::CyclicSuggestion
{
public:
    enum SuggestionPart { Word = 0, Line = 1 };

    LLMSuggestion(const QList<TextEditor::CyclicSuggestion::Data> &suggestions,
                  QTextDocument *sourceDocument,
                  int currentCompletion = 0);

    bool applyWord(TextEditor::TextEditorWidget *widget) override;
    bool applyLine(TextEditor::TextEditorWidget *widget) override;

    bool applyPart(SuggestionPart part, TextEditor::TextEditorWidget *widget);
};

} // namespace Tesselo
