#include "documentcontextreader.h"

#include "changesmanager.h"
#include "filetext.h"
#include "llmcore/threadcheck.h"

#include <languageserverprotocol/lsptypes.h>
#include <texteditor/textdocument.h>

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <iterator>

namespace Tesselo {

namespace {

// C block comments, "//" comments and "#" lines (preprocessor lines included).
const QRegularExpression &commentPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((/\*[\s\S]*?\*/|//.*$|#.*$|//{2,}[\s\S]*?//{2,}))"),
        QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression &yearPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\b(19|20)\d{2}\b)"));
    return pattern;
}

const QRegularExpression &namePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\b[A-Z][a-z.]+ [A-Z][a-z.]+\b)"));
    return pattern;
}

// The text as toPlainText() gives it: line and paragraph ends as "\n", no-break spaces as spaces.
QString plainText(QStringView rawText)
{
    QString text = rawText.toString();
    for (QChar &character : text) {
        switch (character.unicode()) {
        case 0xfdd0: // frame start
        case 0xfdd1: // frame end
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            character = u'\n';
            break;
        case QChar::Nbsp:
            character = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

// "copyright" in any letter case at position i.
bool copyrightAt(QStringView text, qsizetype i)
{
    static constexpr char16_t word[] = u"copyright";
    constexpr qsizetype length = std::size(word) - 1;
    if (i + length > text.size())
        return false;
    for (qsizetype k = 0; k < length; ++k) {
        const char16_t character = text[i + k].unicode();
        if (character != word[k] && character != word[k] - 0x20)
            return false;
    }
    return true;
}

bool yearAndName(QStringView comment)
{
    const QString text = plainText(comment);
    return yearPattern().match(text).hasMatch() && namePattern().match(text).hasMatch();
}

// A comment is a notice when it says so ("copyright", "(c)" or the sign, in any letter case),
// or when it holds both a year and a name (two capitalised words), as in "// 2024 Jane Doe".
// Only the comment's own text counts: a year or a name elsewhere in the file says nothing about
// this comment. comment may be raw document text. One pass over the text; the patterns run only
// on a comment that holds what may be a year, which most do not.
bool isNotice(QStringView comment)
{
    bool yearTested = false;
    const qsizetype size = comment.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t character = comment[i].unicode();
        if (character == 0x00A9)
            return true;
        if (character == u'c' || character == u'C') {
            if (i > 0 && comment[i - 1] == u'(' && i + 1 < size && comment[i + 1] == u')')
                return true;
            if (copyrightAt(comment, i))
                return true;
        } else if (!yearTested && (character == u'1' || character == u'2') && i + 3 < size
                   && comment[i + 1] == (character == u'1' ? u'9' : u'0')) {
            // A year is "19" or "20" and two more digits; only then can the patterns match.
            if (comment[i + 2].isDigit() && comment[i + 3].isDigit()) {
                yearTested = true;
                if (yearAndName(comment))
                    return true;
            }
        }
    }
    return false;
}

// The number of the text block that holds a position of the document: the line of an offset
// into its plain or raw text, whose offsets are the document's positions.
auto blockNumbers(const QTextDocument *document)
{
    return [document](qsizetype position) {
        return document->findBlock(int(position)).blockNumber();
    };
}

// lineOf(offset) gives the line that holds an offset into the text scanned.
template<typename LineOf>
CopyrightInfo noticeAt(qsizetype start, qsizetype end, const LineOf &lineOf)
{
    return {lineOf(start), lineOf(end), true};
}

bool isLineEnd(QChar character)
{
    switch (character.unicode()) {
    case u'\n':
    case 0xfdd0:
    case 0xfdd1:
    case QChar::ParagraphSeparator:
    case QChar::LineSeparator:
        return true;
    default:
        return false;
    }
}

// Finds, in the document's raw text, the comments that the comment pattern finds in its plain
// text, in order, and calls visit(start, end) for each until it returns false. A hand-written
// scan, because the pattern builds a match object per comment and the scan runs on every
// request after an edit. Returns true when visit stopped it before any "/*" went unclosed: then
// what was found does not depend on the text after the comment it stopped at.
// blockCommentsClose turns false at the first "/*" that has no "*/" after it: once one has
// none, no later one has, and the scan passes over them.
template<typename Visit>
bool forEachComment(QStringView text, Visit visit, bool &blockCommentsClose)
{
    const qsizetype size = text.size();
    const QChar *data = text.data();
    blockCommentsClose = true;
    // The next '/' and '#' at or after i, found with the string's fast character search.
    const auto next = [&](char16_t character, qsizetype from) {
        const qsizetype found = text.indexOf(QChar(character), from);
        return found < 0 ? size : found;
    };
    qsizetype nextSlash = -1;
    qsizetype nextHash = -1;
    qsizetype i = 0;
    while (i < size) {
        if (nextSlash < i)
            nextSlash = next(u'/', i);
        if (nextHash < i)
            nextHash = next(u'#', i);
        i = qMin(nextSlash, nextHash);
        if (i >= size)
            return false;
        const char16_t character = data[i].unicode();
        qsizetype end = -1;
        if (character == u'#' || (i + 1 < size && data[i + 1] == u'/')) {
            end = i + 1;
            while (end < size && !isLineEnd(data[end]))
                ++end;
        } else if (i + 1 < size && data[i + 1] == u'*' && blockCommentsClose) {
            const qsizetype close = text.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                blockCommentsClose = false;
            else
                end = close + 2;
        }
        if (end < 0) {
            ++i;
            continue;
        }
        if (!visit(i, end))
            return blockCommentsClose;
        i = end;
    }
    return false;
}

struct HeaderScan
{
    CopyrightInfo header;
    // The result holds for any text from this offset on; -1 when it depends on the whole text.
    qsizetype decidedBefore = -1;
};

// Stops at the first comment that can no longer join the first run of notices: comments come
// in document order, so once one starts two or more lines below the run's end, no later notice
// can join it and later runs do not count. lineOf(offset) gives the line that holds an offset
// into text.
template<typename LineOf>
HeaderScan scanUntilHeaderEnds(QStringView text, const LineOf &lineOf)
{
    HeaderScan scan;
    CopyrightInfo &header = scan.header;
    qsizetype stoppedAt = -1;
    bool blockCommentsClose = true;
    const bool decided = forEachComment(
        text,
        [&](qsizetype start, qsizetype end) {
            if (header.found && lineOf(start) > header.endLine + 1) {
                stoppedAt = start;
                return false;
            }
            if (isNotice(text.sliced(start, end - start))) {
                const CopyrightInfo notice = noticeAt(start, end, lineOf);
                if (!header.found)
                    header = notice;
                else
                    header.endLine = notice.endLine;
            }
            return true;
        },
        blockCommentsClose);
    if (decided)
        scan.decidedBefore = stoppedAt;
    return scan;
}

// A header is near the top: the first lines are read alone first, and the whole text only when
// they do not decide.
HeaderScan scanDocument(QTextDocument *document)
{
    constexpr int firstLines = 200;
    if (document->blockCount() > firstLines) {
        QTextCursor cursor(document);
        cursor.setPosition(document->findBlockByNumber(firstLines).position(),
                           QTextCursor::KeepAnchor);
        const HeaderScan scan = scanUntilHeaderEnds(cursor.selectedText(), blockNumbers(document));
        if (scan.decidedBefore >= 0)
            return scan;
    }
    return scanUntilHeaderEnds(document->toRawText(), blockNumbers(document));
}

// Offsets kept apart by about this many characters in the lists of clean offsets below: a
// request after an edit reads from the last one before the edit, so about this much.
constexpr qsizetype cleanSpacing = 4096;

// The header scan may read the whole document; its result is kept per document until a change
// of its text that can alter it: with a header found and the comments after it read, a change
// below them cannot.
//
// A request needs less: only whether the first run of notices ends above its cursor line. For
// that, clean offsets are kept: offsets at which a scan from the top stands outside every
// comment, every "/*" before them closed and no notice read. What a scan finds after a clean
// offset depends only on the text from it on, so a request reads from the last clean offset
// before its cursor line. A clean offset stays clean while the text up to and including its
// character is unchanged.
struct CachedHeader
{
    bool valid = false;
    HeaderScan scan;
    // Ascending.
    QList<qsizetype> clean;
    // Clean offsets that an edit above moved along with the text after it; ascending, all after
    // the clean ones. They are clean again when a scan from the last clean offset reaches the
    // first of them outside every comment and without a notice: from there on the text is the
    // one that was scanned before.
    QList<qsizetype> moved;
};

QHash<const QTextDocument *, CachedHeader> &headerCache()
{
    static QHash<const QTextDocument *, CachedHeader> cache;
    return cache;
}

// Text [position, position + removed) of the document became added characters.
void followChange(CachedHeader &entry, qsizetype position, qsizetype removed, qsizetype added)
{
    if (entry.scan.decidedBefore < 0 || position < entry.scan.decidedBefore)
        entry.valid = false;

    const auto from = [](const QList<qsizetype> &offsets, qsizetype position) {
        return std::lower_bound(offsets.begin(), offsets.end(), position) - offsets.begin();
    };
    if (!entry.moved.isEmpty() && position >= entry.moved.first()) {
        // Inside the moved stretch: only one edited stretch is kept in front of it.
        entry.moved.resize(from(entry.moved, position));
        return;
    }
    // The moved offsets lie after the stretch edited before, which no scan has read since. Only
    // offsets that lie before every such stretch are carried over: the clean ones after this
    // edit, or, when there are none, the moved ones, whose stretch then runs on from this edit.
    QList<qsizetype> moved;
    const qsizetype delta = added - removed;
    for (qsizetype i = from(entry.clean, position + removed + 1); i < entry.clean.size(); ++i)
        moved.append(entry.clean.at(i) + delta);
    if (moved.isEmpty()) {
        for (qsizetype i = from(entry.moved, position + removed + 1); i < entry.moved.size(); ++i)
            moved.append(entry.moved.at(i) + delta);
    }
    entry.clean.resize(from(entry.clean, position));
    entry.moved = moved;
}

CachedHeader &cacheEntry(QTextDocument *document)
{
    QHash<const QTextDocument *, CachedHeader> &cache = headerCache();
    auto entry = cache.find(document);
    if (entry == cache.end()) {
        entry = cache.insert(document, {});
        QObject::connect(document,
                         &QTextDocument::contentsChange,
                         document,
                         [document](int position, int removed, int added) {
                             followChange(headerCache()[document], position, removed, added);
                         });
        QObject::connect(
            document, &QObject::destroyed, [document] { headerCache().remove(document); });
    }
    return *entry;
}

CopyrightInfo cachedHeader(QTextDocument *document)
{
    CachedHeader &entry = cacheEntry(document);
    if (!entry.valid) {
        entry.valid = true;
        entry.scan = scanDocument(document);
    }
    return entry.scan.header;
}

QString textBetween(QTextDocument *document, qsizetype from, qsizetype to)
{
    QTextCursor cursor(document);
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Whether a scan from the clean offset from reaches to outside every comment, with every "/*"
// closed and no notice read.
bool readsCleanTo(QTextDocument *document, qsizetype from, qsizetype to)
{
    const QString text = textBetween(document, from, to);
    bool clean = true;
    bool blockCommentsClose = true;
    forEachComment(
        text,
        [&](qsizetype start, qsizetype end) {
            // A comment that reaches the end may go on past it.
            clean = end < text.size() && !isNotice(QStringView(text).sliced(start, end - start));
            return clean;
        },
        blockCommentsClose);
    // A last '/' outside a comment may open one with the character at to.
    return clean && blockCommentsClose && !text.endsWith(u'/');
}

struct RequestScan
{
    CopyrightInfo header;
    // The scan reached a comment that cannot join the header; where it starts.
    bool runEnded = false;
    qsizetype stoppedAt = -1;
    bool blockCommentsClose = true;
};

// Scans the text [from, to) for the first run of notices, from the clean offset from, and keeps
// clean offsets on the way while no notice has been read.
// toIsLineEnd: to is the position of a line's end, where no comment the scan may see goes on.
RequestScan scanFrom(
    QTextDocument *document, CachedHeader &entry, qsizetype from, qsizetype to, bool toIsLineEnd)
{
    const QString text = textBetween(document, from, to);
    RequestScan scan;
    CopyrightInfo &header = scan.header;
    // Every offset in [cleanFrom, cleanTo] is clean; keeps block starts among them.
    const auto keepClean = [&](qsizetype cleanFrom, qsizetype cleanTo) {
        qsizetype last = entry.clean.isEmpty() ? 0 : entry.clean.last();
        // A block start may lie before next (a long line): next still moves on by the spacing.
        for (qsizetype next = qMax(last + cleanSpacing, cleanFrom); next <= cleanTo;
             next = qMax(next, last) + cleanSpacing) {
            const qsizetype offset
                = qMax(qsizetype(document->findBlock(int(next)).position()), cleanFrom);
            if (offset > last) {
                entry.clean.append(offset);
                last = offset;
            }
        }
    };
    qsizetype gapStart = from;
    forEachComment(
        text,
        [&](qsizetype start, qsizetype end) {
            const qsizetype at = from + start;
            if (header.found) {
                if (document->findBlock(int(at)).blockNumber() > header.endLine + 1) {
                    scan.runEnded = true;
                    scan.stoppedAt = at;
                    return false;
                }
            } else if (scan.blockCommentsClose) {
                keepClean(gapStart, at);
            }
            if (isNotice(QStringView(text).sliced(start, end - start))) {
                const CopyrightInfo notice = noticeAt(at, from + end, blockNumbers(document));
                if (!header.found)
                    header = notice;
                else
                    header.endLine = notice.endLine;
            }
            gapStart = from + end;
            return true;
        },
        scan.blockCommentsClose);
    if (toIsLineEnd && !header.found && scan.blockCommentsClose && !text.endsWith(u'/')) {
        keepClean(gapStart, to);
        if (entry.clean.isEmpty() || entry.clean.last() < to)
            entry.clean.append(to);
    }
    return scan;
}

CopyrightInfo ifAbove(const CopyrightInfo &header, int line)
{
    return header.found && header.endLine < line ? header : CopyrightInfo{};
}

// A scan that saw the header's run end found what the whole scan finds, which is kept as its
// result.
bool keepWhole(CachedHeader &entry, const RequestScan &scan)
{
    if (!scan.runEnded || !scan.blockCommentsClose)
        return false;
    entry.valid = true;
    entry.scan = {scan.header, scan.stoppedAt};
    return true;
}

// The first run of notices when it ends above line, else none: what cachedHeader() finds when
// it ends above line. Reads the comments that start above the end of line, from the last clean
// offset before it.
CopyrightInfo cachedHeaderAbove(QTextDocument *document, int line)
{
    if (line <= 0)
        return {};
    CachedHeader &entry = cacheEntry(document);
    const QTextBlock block = document->findBlockByNumber(line);
    if (entry.valid || !block.isValid())
        return ifAbove(cachedHeader(document), line);
    const qsizetype lineEnd = block.position() + block.length() - 1;

    qsizetype from = 0;
    for (;;) {
        from = entry.clean.isEmpty() ? 0 : entry.clean.last();
        if (from >= lineEnd)
            return {};
        if (entry.moved.isEmpty() || entry.moved.first() > lineEnd)
            break;
        if (readsCleanTo(document, from, entry.moved.first()))
            entry.clean.append(entry.moved);
        entry.moved.clear();
    }

    // A header near the top ends within its first lines: they are read alone first.
    constexpr qsizetype firstCharacters = 2048;
    if (lineEnd - from > 2 * firstCharacters) {
        const RequestScan first = scanFrom(document, entry, from, from + firstCharacters, false);
        if (keepWhole(entry, first))
            return ifAbove(first.header, line);
        from = entry.clean.isEmpty() ? 0 : entry.clean.last();
    }
    const RequestScan scan = scanFrom(document, entry, from, lineEnd, true);
    // A "/*" left open here may close below line: only the whole scan tells.
    if (!scan.blockCommentsClose)
        return ifAbove(cachedHeader(document), line);
    keepWhole(entry, scan);
    // Comments after line end start on a later line: with the run ending above line, they
    // cannot join it.
    return ifAbove(scan.header, line);
}

// readLines() of a file's text: one cut of it, as the document's raw text is cut for a long
// range.
QString linesOf(const FileText &file, int startLine, int endLine, int cursorPosition)
{
    if (startLine > endLine || startLine >= file.lineCount())
        return {};
    const qsizetype start = file.lineStart(startLine);
    // Every line before a missing end line is read whole, line break included.
    if (endLine >= file.lineCount())
        return file.text().sliced(start) + u'\n';
    const qsizetype lastLength = file.line(endLine).size();
    const qsizetype end = file.lineStart(endLine)
                          + (uint(cursorPosition) < uint(lastLength) ? cursorPosition : lastLength);
    return file.text().sliced(start, end - start);
}

} // namespace

DocumentContextReader::DocumentContextReader(TextEditor::TextDocument *textDocument,
                                             const LLMCore::CompletionContextSettings &settings)
    : m_textDocument(textDocument)
    , m_document(textDocument ? textDocument->document() : nullptr)
    , m_settings(settings)
{
    TESSELO_ASSERT_GUI_THREAD();
}

DocumentContextReader::DocumentContextReader(const FileText &file,
                                             const LLMCore::CompletionContextSettings &settings)
    : m_file(&file)
    , m_settings(settings)
{
    TESSELO_ASSERT_GUI_THREAD();
}

QString DocumentContextReader::readLines(int startLine, int endLine, int cursorPosition) const
{
    QString result;
    startLine = qMax(startLine, 0);
    if (m_file)
        return linesOf(*m_file, startLine, endLine, cursorPosition);
    if (!m_document || startLine > endLine)
        return result;
    const QTextBlock first = m_document->findBlockByNumber(startLine);
    if (!first.isValid())
        return result;

    // A large part of the document, as in full-file mode, is cut from one copy of it: reading
    // it block by block takes about seven times as long per line.
    if (endLine - startLine > m_document->blockCount() / 8) {
        QTextBlock last = m_document->findBlockByNumber(endLine);
        const bool pastTheEnd = !last.isValid();
        if (pastTheEnd)
            last = m_document->lastBlock();
        const int lastLength = last.length() - 1; // without the block's separator
        const int end = last.position()
                        + (!pastTheEnd && uint(cursorPosition) < uint(lastLength) ? cursorPosition
                                                                                  : lastLength);
        result = m_document->toRawText().mid(first.position(), end - first.position());
        result.replace(QChar::ParagraphSeparator, u'\n');
        // Every line before a missing end line was read whole, line break included.
        if (pastTheEnd)
            result += u'\n';
        return result;
    }

    int line = startLine;
    for (QTextBlock block = first; block.isValid(); block = block.next(), ++line) {
        const QString text = block.text();
        if (line == endLine) {
            if (uint(cursorPosition) < uint(text.size()))
                result += QStringView(text).left(cursorPosition);
            else
                result += text;
            break;
        }
        result += text + u'\n';
    }
    return result;
}

QString DocumentContextReader::contextBefore(int lineNumber, int cursorPosition) const
{
    // A header keeps its lines and those above it out of the prefix; one that lies below the
    // cursor (a notice in the middle of a file) holds nothing of the prefix and cuts nothing.
    const CopyrightInfo header = headerAbove(lineNumber);
    const int afterHeader = header.found ? header.endLine + 1 : 0;
    int firstLine = m_settings.readFullFile
                        ? afterHeader
                        : qMax(lineNumber - m_settings.linesBeforeCursor, afterHeader);
    firstLine = qMin(firstLine, lineNumber);
    return readLines(firstLine, lineNumber, cursorPosition);
}

QString DocumentContextReader::contextAfter(int lineNumber, int cursorPosition) const
{
    QString lineText;
    int lineCount = 0;
    if (m_file) {
        if (lineNumber < 0 || lineNumber >= m_file->lineCount())
            return {};
        lineText = m_file->line(lineNumber).toString();
        lineCount = m_file->lineCount();
    } else if (m_document) {
        const QTextBlock cursorBlock = m_document->findBlockByNumber(lineNumber);
        if (!cursorBlock.isValid())
            return {};
        lineText = cursorBlock.text();
        lineCount = m_document->blockCount();
    } else {
        return {};
    }

    // The suffix starts exactly where the prefix ended: a column the prefix read whole (past the
    // line's end, or negative) leaves nothing of the cursor line.
    const int column
        = uint(cursorPosition) < uint(lineText.size()) ? cursorPosition : int(lineText.size());
    QString suffix = lineText.mid(column);

    const int lastLine = lineCount - 1;
    const int endLine = m_settings.readFullFile
                            ? lastLine
                            : qMin(lineNumber + m_settings.linesAfterCursor, lastLine);
    if (endLine > lineNumber)
        suffix += QLatin1Char('\n') + readLines(lineNumber + 1, endLine, -1);
    return suffix;
}

QString DocumentContextReader::fileInfoHeader() const
{
    if (!m_textDocument && !m_file)
        return {};
    const QString path = (m_file ? m_file->filePath() : m_textDocument->filePath()).toString();
    const QString mimeType = m_file ? m_file->mimeType() : m_textDocument->mimeType();
    return QStringLiteral("Language: %1 (MIME: %2) filepath: %3(%4)\n\n")
        .arg(LanguageServerProtocol::TextDocumentItem::mimeTypeToLanguageId(mimeType),
             mimeType,
             path,
             QFileInfo(path).suffix());
}

LLMCore::ContextData DocumentContextReader::prepareContext(int lineNumber, int cursorPosition) const
{
    TESSELO_ASSERT_GUI_THREAD();
    QString extra;
    if (m_settings.useFilePath)
        extra += QStringLiteral("\n ") + fileInfoHeader();
    if (m_settings.useProjectChanges)
        extra
            += QStringLiteral("\n ") + ChangesManager::instance().recentChangesText(m_textDocument);
    return {
        contextBefore(lineNumber, cursorPosition), contextAfter(lineNumber, cursorPosition), extra};
}

CopyrightInfo DocumentContextReader::detectCopyrightHeader() const
{
    if (m_file) {
        const auto lineOf = [this](qsizetype position) {
            return m_file->lineOf(position);
        };
        return scanUntilHeaderEnds(m_file->text(), lineOf).header;
    }
    if (!m_document)
        return {};
    return cachedHeader(m_document);
}

CopyrightInfo DocumentContextReader::headerAbove(int lineNumber) const
{
    if (m_file)
        return ifAbove(detectCopyrightHeader(), lineNumber);
    if (!m_document)
        return {};
    return cachedHeaderAbove(m_document, lineNumber);
}

CopyrightInfo DocumentContextReader::scanAllComments(const QString &text,
                                                     const QTextDocument *document)
{
    QList<CopyrightInfo> notices;
    QRegularExpressionMatchIterator comments = commentPattern().globalMatch(text);
    while (comments.hasNext()) {
        const QRegularExpressionMatch match = comments.next();
        if (isNotice(match.captured()))
            notices.append(
                noticeAt(match.capturedStart(), match.capturedEnd(), blockNumbers(document)));
    }
    // Neighbours that start on the same or the very next line form one header.
    for (int i = 0; i + 1 < notices.size();) {
        if (notices[i].endLine + 1 >= notices[i + 1].startLine) {
            notices[i].endLine = notices[i + 1].endLine;
            notices.removeAt(i + 1);
        } else {
            ++i;
        }
    }
    return notices.isEmpty() ? CopyrightInfo{} : notices.first();
}

} // namespace Tesselo
