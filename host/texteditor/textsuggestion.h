#pragma once

#include <utils/textutils.h>

#include <QList>
#include <QString>
#include <QTextDocument>

#include <optional>

namespace TextEditor {

class TextEditorWidget;

namespace Internal {
class TextSuggestionAccess;
}

// A proposal shown in the editor as dimmed text at the cursor, which the user can accept whole,
// by word or by line. The editor owns it once inserted and draws the part of its text that is
// not yet in the document at currentPosition(); what follows the cursor stays in place.
class TextSuggestion
{
public:
    class Data
    {
    public:
        // What an accept replaces: from range.begin to the cursor (text already typed through).
        Utils::Text::Range range;
        // Where the proposal is shown.
        Utils::Text::Position position;
        QString text;
    };

    TextSuggestion(const Data &suggestion, QTextDocument *sourceDocument);
    virtual ~TextSuggestion();
    TextSuggestion(const TextSuggestion &) = delete;
    TextSuggestion &operator=(const TextSuggestion &) = delete;

    // Puts the whole text in, replacing what lies between range.begin and currentPosition().
    // Returns true when the suggestion is used up.
    virtual bool apply();
    // Put in the text up to the end of the next word or line. Return false while some is left;
    // the editor then keeps the suggestion for the rest.
    virtual bool applyWord(TextEditorWidget *widget);
    virtual bool applyLine(TextEditorWidget *widget);
    // Called after the user typed at the suggestion: true keeps it for the rest of its text.
    virtual bool filterSuggestions(TextEditorWidget *widget);

    int currentPosition() const { return m_currentPosition; }
    void setCurrentPosition(int position) { m_currentPosition = position; }

    // The suggestion's line as it would read with the proposal in it.
    QTextDocument *replacementDocument() { return &m_replacementDocument; }
    QTextDocument *sourceDocument() { return m_sourceDocument; }

private:
    // The host's editor draws what is left; its tests read it through
    // <texteditor/host/suggestiontext.h>.
    friend class TextEditorWidget;
    friend class CyclicSuggestion;
    friend class Internal::TextSuggestionAccess;

    // What is still to be drawn at currentPosition(): the text past what is already typed.
    QString remainingText() const;
    // The text typed through so far: the document from range.begin to the widget's cursor, or
    // no value when the cursor is before range.begin.
    static std::optional<QString> typedText(const Data &data, TextEditorWidget *widget);

    enum class Part { Word, Line };
    bool applyPart(Part part, TextEditorWidget *widget);

    Data m_suggestion;
    QTextDocument *m_sourceDocument;
    QTextDocument m_replacementDocument;
    int m_currentPosition = -1;
};

// A suggestion chosen from a list of proposals.
class CyclicSuggestion : public TextSuggestion
{
public:
    CyclicSuggestion(const QList<Data> &suggestions,
                     QTextDocument *sourceDocument,
                     int currentCompletion = 0);

    QList<Data> suggestions() const { return m_suggestions; }
    int currentSuggestion() const { return m_currentSuggestion; }

private:
    // Keeps the proposals that start with what was typed; when some drop out the editor gets a
    // new suggestion with the rest. False when none is left.
    bool filterSuggestions(TextEditorWidget *widget) override;

    QList<Data> m_suggestions;
    int m_currentSuggestion = 0;
};

} // namespace TextEditor
