/*
 * Puts a proposal into a document whole, by word or by line, and decides whether it still fits
 * what the user has typed. The document text from the start offset to the cursor counts as typed,
 * and the proposal's text past it is what is left to draw or insert. Partial accepts and the
 * filters measure up to the widget's cursor, while apply() and remainingText() use the stored
 * current position, so the two have to be kept in step. The cyclic variant runs the same test over
 * a list and hands the widget a replacement when the list shrinks.
 */
#include "textsuggestion.h"

#include "texteditor.h"

#include <texteditor/host/suggestiontext.h>

#include <utils/stringutils.h>

#include <QTextBlock>
#include <QTextCursor>

namespace TextEditor {

// Where an accept starts replacing: the range's begin, or the shown position without one.
static int beginOffset(const TextSuggestion::Data &data, const QTextDocument *document)
{
    // A negative offset stands for a place that is not in the document. When neither the range nor
    // the position yields one, the result is negative too.
    const int begin = data.range.begin.toPositionInDocument(document);
    return begin >= 0 ? begin : data.position.toPositionInDocument(document);
}

TextSuggestion::TextSuggestion(const Data &suggestion, QTextDocument *sourceDocument)
    : m_suggestion(suggestion)
    , m_sourceDocument(sourceDocument)
    , m_currentPosition(suggestion.position.toPositionInDocument(sourceDocument))
{
    if (!sourceDocument || m_currentPosition < 0)
        return;
    // With the line "x = ;", the position at column 4 and the proposal "foo", the replacement
    // document reads "x = foo;". Only the cursor's own line is taken, not its neighbours.
    const QTextBlock block = sourceDocument->findBlock(m_currentPosition);
    const int column = m_currentPosition - block.position();
    const QString line = block.text();
    m_replacementDocument.setPlainText(line.left(column) + remainingText() + line.mid(column));
}

TextSuggestion::~TextSuggestion() = default;

namespace Internal {

class TextSuggestionAccess
{
public:
    static QString remainingText(const TextSuggestion &suggestion)
    {
        return suggestion.remainingText();
    }
};

} // namespace Internal

QString Host::remainingText(const TextSuggestion &suggestion)
{
    return Internal::TextSuggestionAccess::remainingText(suggestion);
}

QString TextSuggestion::remainingText() const
{
    const int begin = beginOffset(m_suggestion, m_sourceDocument);
    if (begin < 0 || m_currentPosition < begin)
        return m_suggestion.text;
    // With the start at offset 10 and the position at 13, "return" leaves "urn". A position past
    // the proposal's end leaves an empty string.
    return m_suggestion.text.mid(m_currentPosition - begin);
}

std::optional<QString> TextSuggestion::typedText(const Data &data, TextEditorWidget *widget)
{
    QTextDocument *document = widget->document();
    const int begin = beginOffset(data, document);
    const int cursor = widget->textCursor().position();
    if (begin < 0 || cursor < begin)
        return std::nullopt;
    QTextCursor typed(document);
    typed.setPosition(begin);
    typed.setPosition(cursor, QTextCursor::KeepAnchor);
    // selectedText() separates blocks with U+2029 while proposals use '\n'. Without the
    // replacement a proposal of several lines would stop matching at its first line end.
    return typed.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

bool TextSuggestion::apply()
{
    if (!m_sourceDocument || m_currentPosition < 0)
        return true;
    // Only what lies before the cursor is replaced: the user's text after it stays.
    const int begin = qBound(0, beginOffset(m_suggestion, m_sourceDocument), m_currentPosition);
    // The bound above turns a start behind the position into an empty selection, so the text is
    // then inserted and nothing removed. Removing and inserting in one insertText() call also
    // makes it a single undo step.
    QTextCursor cursor(m_sourceDocument);
    cursor.setPosition(begin);
    cursor.setPosition(m_currentPosition, QTextCursor::KeepAnchor);
    cursor.insertText(m_suggestion.text);
    return true;
}

bool TextSuggestion::applyWord(TextEditorWidget *widget)
{
    return applyPart(Part::Word, widget);
}

bool TextSuggestion::applyLine(TextEditorWidget *widget)
{
    return applyPart(Part::Line, widget);
}

// Inserts the text from what is typed up to the next stop. For "foo bar\nbaz" with "foo" typed, a
// line accept finds the '\n' at 7, stops at 8 and inserts " bar\n"; the next one finds no '\n' and
// ends in apply().
bool TextSuggestion::applyPart(Part part, TextEditorWidget *widget)
{
    const std::optional<QString> typed = typedText(m_suggestion, widget);
    const QString &text = m_suggestion.text;
    // When the typed text is no prefix of the proposal, an offset into the proposal means nothing,
    // so the whole text replaces what was typed.
    if (!typed || !text.startsWith(*typed))
        return apply();
    const int offset = int(typed->size());
    int stop = -1;
    if (part == Part::Word) {
        stop = Utils::endOfNextWord(text, offset);
    } else {
        stop = int(text.indexOf(QLatin1Char('\n'), offset));
        if (stop >= 0)
            ++stop; // the line's end goes with it
    }
    // Reaching the end uses the suggestion up, so this goes through apply() and reports true
    // instead of leaving an empty rest on show.
    if (stop < 0 || stop >= text.size())
        return apply();
    QTextCursor cursor = widget->textCursor();
    cursor.insertText(text.mid(offset, stop - offset));
    widget->setTextCursor(cursor);
    return false;
}

bool TextSuggestion::filterSuggestions(TextEditorWidget *widget)
{
    const std::optional<QString> typed = typedText(m_suggestion, widget);
    // A fully typed proposal has nothing left to offer, hence the strict size comparison. An empty
    // typed text is a prefix of every proposal and keeps it.
    return typed && typed->size() < m_suggestion.text.size()
           && m_suggestion.text.startsWith(*typed);
}

// The base class is built before the index can be checked in a constructor body, so an index
// outside the list becomes an empty proposal here.
static TextSuggestion::Data dataAt(const QList<TextSuggestion::Data> &suggestions, int index)
{
    return index >= 0 && index < suggestions.size() ? suggestions.at(index)
                                                    : TextSuggestion::Data();
}

CyclicSuggestion::CyclicSuggestion(const QList<Data> &suggestions,
                                   QTextDocument *sourceDocument,
                                   int currentCompletion)
    : TextSuggestion(dataAt(suggestions, currentCompletion), sourceDocument)
    , m_suggestions(suggestions)
    , m_currentSuggestion(currentCompletion)
{}

bool CyclicSuggestion::filterSuggestions(TextEditorWidget *widget)
{
    QList<Data> kept;
    int current = 0;
    for (int i = 0; i < m_suggestions.size(); ++i) {
        const Data &data = m_suggestions.at(i);
        const std::optional<QString> typed = typedText(data, widget);
        if (!typed || typed->size() >= data.text.size() || !data.text.startsWith(*typed))
            continue;
        // The chosen proposal keeps its place among the rest: with index 2 chosen and entry 0
        // dropped, it becomes 1. If the chosen one drops out itself, the first that is left takes
        // over.
        if (i == m_currentSuggestion)
            current = int(kept.size());
        kept.append(data);
    }
    if (kept.isEmpty())
        return false;
    // The inserted suggestion replaces this object while its own call is still running. Nothing
    // after the call may rely on members of this object.
    if (kept.size() < m_suggestions.size()) {
        widget->insertSuggestion(
            std::make_unique<CyclicSuggestion>(kept, widget->document(), current));
    }
    return true;
}

} // namespace TextEditor
