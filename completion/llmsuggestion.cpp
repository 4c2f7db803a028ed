#include "llmsuggestion.h"

#include <texteditor/texteditor.h>
#include <utils/stringutils.h>

#include <QTextBlock>
#include <QTextCursor>

namespace Tesselo {

using TextEditor::TextSuggestion;

LLMSuggestion::LLMSuggestion(const QList<CyclicSuggestion::Data> &suggestions,
                             QTextDocument *sourceDocument,
                             int currentCompletion)
    : CyclicSuggestion(suggestions, sourceDocument, currentCompletion)
{
    if (!sourceDocument || currentCompletion < 0 || currentCompletion >= suggestions.size())
        return;
    const Data &data = suggestions.at(currentCompletion);
    const int last = sourceDocument->characterCount() - 1;
    const int begin = qBound(0, data.range.begin.toPositionInDocument(sourceDocument), last);
    int end = qBound(begin, data.range.end.toPositionInDocument(sourceDocument), last);
    // What stands after the cursor stays in the line shown, whatever the range's end says.
    const int position = data.position.toPositionInDocument(sourceDocument);
    if (position >= begin)
        end = qMin(end, position);

    const QTextBlock block = sourceDocument->findBlock(end);
    QString line = block.text();
    const int from = qBound(0, begin - block.position(), int(line.size()));
    line.replace(from, end - begin, data.text);
    replacementDocument()->setPlainText(line);
}

bool LLMSuggestion::applyWord(TextEditor::TextEditorWidget *widget)
{
    return applyPart(Word, widget);
}

bool LLMSuggestion::applyLine(TextEditor::TextEditorWidget *widget)
{
    return applyPart(Line, widget);
}

bool LLMSuggestion::applyPart(SuggestionPart part, TextEditor::TextEditorWidget *widget)
{
    const QList<Data> proposals = suggestions();
    if (!widget || currentSuggestion() < 0 || currentSuggestion() >= proposals.size())
        return apply();
    const Data data = proposals.at(currentSuggestion());
    const QString &text = data.text;

    const QTextCursor start = data.range.begin.toTextCursor(widget->document());
    QTextCursor cursor = widget->textCursor();
    if (start.isNull())
        return apply();
    // How far into the proposal the user already is. Counted through the document rather than
    // within the block, so that a line end typed through is counted too.
    const int offset
        = cursor.position() - start.position() + (start.selectionEnd() - start.selectionStart());

    // A cursor before the proposal's start has nothing of it typed: the editor drops a
    // suggestion when the cursor leaves it, so this is only met when called from elsewhere.
    if (offset < 0 || offset > text.size())
        return apply();

    int stop = -1;
    if (part == Word)
        stop = Utils::endOfNextWord(text, offset);
    else
        stop = int(text.indexOf(QLatin1Char('\n'), offset));
    if (stop < 0)
        return apply();

    const QString piece = text.mid(offset, stop - offset + (part == Line ? 1 : 0));
    if (piece.isEmpty())
        return false;
    cursor.insertText(piece);
    widget->setTextCursor(cursor);

    const int lastNewline = int(piece.lastIndexOf(QLatin1Char('\n')));
    if (lastNewline < 0)
        return false;
    const QString rest = text.mid(offset + lastNewline + 1);
    if (rest.isEmpty())
        return false;
    // The rest starts with what the piece put on the new line; the new range covers just that.
    const int line = cursor.blockNumber() + 1;
    const int column = int(piece.size()) - lastNewline - 1;
    Data remainder;
    remainder.range.begin = {line, 0};
    remainder.range.end = {line, column};
    remainder.position = {line, column};
    remainder.text = rest;
    widget->insertSuggestion(
        std::make_unique<LLMSuggestion>(QList<Data>{remainder}, widget->document(), 0));
    return false;
}

} // namespace Tesselo
