/*
 * Normalises line ends once, on construction, and records where each line starts, so a line is
 * found by number with an index read and by offset with a binary search.
 */
#include "filetext.h"

#include <algorithm>

namespace Tesselo {

namespace {

constexpr char16_t frameStart = 0xfdd0;
constexpr char16_t frameEnd = 0xfdd1;

bool breaksLine(char16_t character)
{
    return character == u'\r' || character == QChar::ParagraphSeparator || character == frameStart
           || character == frameEnd;
}

// Every line end other than "\n" made "\n"; most texts have none and are kept as they are.
QString withLineFeeds(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return breaksLine(c.unicode()); }))
        return text;
    QString result;
    result.reserve(text.size());
    // "a\r\nb\rc" becomes "a\nb\nc", so offsets into the result can differ from offsets into the
    // text passed in.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t character = text.at(i).unicode();
        if (character == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue; // the "\n" that follows ends the line
        result += breaksLine(character) ? QChar(u'\n') : QChar(character);
    }
    return result;
}

} // namespace

FileText::FileText(const Utils::FilePath &filePath, const QString &mimeType, const QString &text)
    : m_filePath(filePath)
    , m_mimeType(mimeType)
    , m_text(withLineFeeds(text))
{
    m_lineStarts.append(0);
    for (qsizetype end = m_text.indexOf(u'\n'); end >= 0; end = m_text.indexOf(u'\n', end + 1))
        m_lineStarts.append(end + 1);
}

QStringView FileText::line(int line) const
{
    const qsizetype start = m_lineStarts.at(line);
    const qsizetype end = line + 1 < lineCount() ? m_lineStarts.at(line + 1) - 1 : m_text.size();
    return QStringView(m_text).sliced(start, end - start);
}

int FileText::lineOf(qsizetype position) const
{
    return int(std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), position)
               - m_lineStarts.cbegin())
           - 1;
}

} // namespace Tesselo
