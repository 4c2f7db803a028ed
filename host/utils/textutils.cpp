/*
 * Converts between document offsets, cursors and line/column positions. Qt numbers blocks from 0
 * and lines here count from 1, so each crossing adds or subtracts one. Ranges build on the
 * position conversions and pass on their failures.
 */
#include "textutils.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace Utils::Text {

Position Position::fromPositionInDocument(const QTextDocument *document, int pos)
{
    if (!document || pos < 0)
        return {};
    const QTextBlock block = document->findBlock(pos);
    if (!block.isValid())
        return {};
    return {block.blockNumber() + 1, pos - block.position()};
}

Position Position::fromCursor(const QTextCursor &cursor)
{
    if (cursor.isNull())
        return {};
    return {cursor.blockNumber() + 1, cursor.positionInBlock()};
}

int Position::toPositionInDocument(const QTextDocument *document) const
{
    if (!document || !isValid())
        return -1;
    const QTextBlock block = document->findBlockByNumber(line - 1);
    if (!block.isValid())
        return -1;
    // length() counts the block's separator; the last column of a line is just before it.
    return block.position() + qMin(column, block.length() - 1);
}

QTextCursor Position::toTextCursor(QTextDocument *document) const
{
    const int pos = toPositionInDocument(document);
    if (pos < 0)
        return {};
    QTextCursor cursor(document);
    cursor.setPosition(pos);
    return cursor;
}

// Text begins at begin, so across lines begin.column plays no part. From 1:1 to 2:1 over "b\ncd",
// the line feed at 1 moves index to 2, and adding end.column gives 3.
int Range::length(const QString &text) const
{
    if (end.line == begin.line)
        return end.column - begin.column;
    int index = 0;
    for (int line = begin.line; line < end.line; ++line) {
        index = text.indexOf(QLatin1Char('\n'), index);
        // Text with fewer line feeds than the range spans counts whole.
        if (index < 0)
            return text.size();
        ++index;
    }
    return qMin<int>(index + end.column, text.size());
}

QTextCursor Range::toTextCursor(QTextDocument *document) const
{
    const int from = begin.toPositionInDocument(document);
    const int to = end.toPositionInDocument(document);
    if (from < 0 || to < 0)
        return {};
    QTextCursor cursor(document);
    cursor.setPosition(from);
    // The anchor stays at begin, so the cursor's own position is end.
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace Utils::Text
