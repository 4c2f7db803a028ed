#pragma once

#include <utils/filepath.h>

#include <QList>
#include <QString>
#include <QStringView>

namespace Tesselo {

// The text of a file no editor has open, as a completion request reads it: with the lines a
// text document holding the text would have, numbered from 0, without building one. A text
// document breaks its lines at "\n", "\r" (with "\r\n" as one end), the paragraph separator and
// its frame marks; here every such end is "\n".
class FileText
{
public:
    FileText(const Utils::FilePath &filePath, const QString &mimeType, const QString &text);

    Utils::FilePath filePath() const { return m_filePath; }
    QString mimeType() const { return m_mimeType; }
    // The lines joined by "\n": what a text document's raw text is, with "\n" for its
    // paragraph separators.
    const QString &text() const { return m_text; }

    // At least 1: an empty text has one empty line.
    int lineCount() const { return int(m_lineStarts.size()); }
    // The line's offset in text(); line is from 0 to lineCount() - 1.
    qsizetype lineStart(int line) const { return m_lineStarts.at(line); }
    // The line without its end; line is from 0 to lineCount() - 1.
    QStringView line(int line) const;
    // The line that holds the offset (a line's end belongs to the line).
    int lineOf(qsizetype position) const;

private:
    Utils::FilePath m_filePath;
    QString m_mimeType;
    QString m_text;
    QList<qsizetype> m_lineStarts;
};

} // namespace Tesselo
