#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QTextCursor;
class QTextDocument;
QT_END_NAMESPACE

namespace Utils::Text {

// A place in a text document as the editor shows it: lines count from 1, columns from 0 (in
// UTF-16 code units within the line). The default position is invalid.
class Position
{
public:
    int line = 0;
    int column = -1;

    bool isValid() const { return line > 0 && column >= 0; }

    bool operator==(const Position &other) const = default;
    bool operator<(const Position &other) const
    {
        return line < other.line || (line == other.line && column < other.column);
    }

    // An offset past the end of the document gives an invalid position.
    static Position fromPositionInDocument(const QTextDocument *document, int pos);
    static Position fromCursor(const QTextCursor &cursor);

    // The document offset of this position, or -1 when the line does not exist or the position
    // is invalid. A column past the end of its line is limited to the line's end.
    int toPositionInDocument(const QTextDocument *document) const;
    // A cursor at toPositionInDocument(); a null cursor when that is -1.
    QTextCursor toTextCursor(QTextDocument *document) const;
};

class Range
{
public:
    Position begin;
    Position end;

    bool operator==(const Range &other) const = default;

    // How many characters of text lie between begin and end, where text starts at begin.
    int length(const QString &text) const;
    // A cursor selecting from begin to end; a null cursor when either is outside the document.
    QTextCursor toTextCursor(QTextDocument *document) const;
};

} // namespace Utils::Text
