#include "documentcontextreader.h"

#include "changesmanager.h"
#include "settings/codecompletionsettings.h"

#include <languageserverprotocol/lsptypes.h>
#include <texteditor/textdocument.h>

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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

// text is the document's plain or raw text, whose offsets are the document's positions.
CopyrightInfo noticeAt(qsizetype start, qsizetype end, const QTextDocument *document)
{
    return {document->findBlock(int(start)).blockNumber(),
            document->findBlock(int(end)).blockNumber(),
            true};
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
template<typename Visit>
bool forEachComment(QStringView text, Visit visit)
{
    const qsizetype size = text.size();
    const QChar *data = text.data();
    // Once one "/*" has no "*/" after it, no later one has.
    bool blockCommentsClose = true;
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
// can join it and later runs do not count.
HeaderScan scanUntilHeaderEnds(QStringView text, const QTextDocument *document)
{
    HeaderScan scan;
    CopyrightInfo &header = scan.header;
    qsizetype stoppedAt = -1;
    const bool decided = forEachComment(text, [&](qsizetype start, qsizetype end) {
        if (header.found && document->findBlock(int(start)).blockNumber() > header.endLine + 1) {
            stoppedAt = start;
            return false;
        }
        if (isNotice(text.sliced(start, end - start))) {
            const CopyrightInfo notice = noticeAt(start, end, document);
            if (!header.found)
                header = notice;
            else
                header.endLine = notice.endLine;
        }
        return true;
    });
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
        const HeaderScan scan = scanUntilHeaderEnds(cursor.selectedText(), document);
        if (scan.decidedBefore >= 0)
            return scan;
    }
    return scanUntilHeaderEnds(document->toRawText(), document);
}

// The header scan may read the whole document; its result is kept per document until a change
// of its text that can alter it: with a header found and the comments after it read, a change
// below them cannot.
struct CachedHeader
{
    bool valid = false;
    HeaderScan scan;
};

CopyrightInfo cachedHeader(QTextDocument *document)
{
    static QHash<const QTextDocument *, CachedHeader> cache;
    auto entry = cache.find(document);
    if (entry == cache.end()) {
        entry = cache.insert(document, {});
        QObject::connect(
            document, &QTextDocument::contentsChange, document, [document](int position) {
                CachedHeader &changed = cache[document];
                if (changed.scan.decidedBefore < 0 || position < changed.scan.decidedBefore)
                    changed.valid = false;
            });
        QObject::connect(document, &QObject::destroyed, [document] { cache.remove(document); });
    }
    if (!entry->valid)
        *entry = {true, scanDocument(document)};
    return entry->scan.header;
}

} // namespace

DocumentContextReader::DocumentContextReader(TextEditor::TextDocument *textDocument)
    : m_textDocument(textDocument)
    , m_document(textDocument ? textDocument->document() : nullptr)
    , m_copyrightInfo(detectCopyrightHeader())
{}

QString DocumentContextReader::readLines(int startLine, int endLine, int cursorPosition) const
{
    QString result;
    startLine = qMax(startLine, 0);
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
    const auto &settings = Settings::codeCompletionSettings();
    const int afterHeader = m_copyrightInfo.found ? m_copyrightInfo.endLine + 1 : 0;
    int firstLine = settings.ccReadFullFile()
                        ? afterHeader
                        : qMax(lineNumber - settings.ccReadStringsBeforeCursor(), afterHeader);
    firstLine = qMin(firstLine, lineNumber);
    return readLines(firstLine, lineNumber, cursorPosition);
}

QString DocumentContextReader::contextAfter(int lineNumber, int cursorPosition) const
{
    if (!m_document)
        return {};
    const QTextBlock cursorBlock = m_document->findBlockByNumber(lineNumber);
    if (!cursorBlock.isValid())
        return {};

    // The suffix starts exactly where the prefix ended: a column the prefix read whole (past the
    // line's end, or negative) leaves nothing of the cursor line.
    const QString lineText = cursorBlock.text();
    const int column
        = uint(cursorPosition) < uint(lineText.size()) ? cursorPosition : int(lineText.size());
    QString suffix = lineText.mid(column);

    const auto &settings = Settings::codeCompletionSettings();
    const int lastLine = m_document->blockCount() - 1;
    const int endLine = settings.ccReadFullFile()
                            ? lastLine
                            : qMin(lineNumber + settings.ccReadStringsAfterCursor(), lastLine);
    if (endLine > lineNumber)
        suffix += QLatin1Char('\n') + readLines(lineNumber + 1, endLine, -1);
    return suffix;
}

QString DocumentContextReader::fileInfoHeader() const
{
    if (!m_textDocument)
        return {};
    const QString path = m_textDocument->filePath().toString();
    return QStringLiteral("Language: %1 (MIME: %2) filepath: %3(%4)\n\n")
        .arg(LanguageServerProtocol::TextDocumentItem::mimeTypeToLanguageId(
                 m_textDocument->mimeType()),
             m_textDocument->mimeType(),
             path,
             QFileInfo(path).suffix());
}

LLMCore::ContextData DocumentContextReader::prepareContext(int lineNumber, int cursorPosition) const
{
    const auto &settings = Settings::codeCompletionSettings();
    QString extra;
    if (settings.ccUseFilePathInContext())
        extra += QStringLiteral("\n ") + fileInfoHeader();
    if (settings.ccUseProjectChangesCache())
        extra
            += QStringLiteral("\n ") + ChangesManager::instance().recentChangesText(m_textDocument);
    return {
        contextBefore(lineNumber, cursorPosition), contextAfter(lineNumber, cursorPosition), extra};
}

CopyrightInfo DocumentContextReader::detectCopyrightHeader() const
{
    if (!m_document)
        return {};
    return cachedHeader(m_document);
}

CopyrightInfo DocumentContextReader::scanAllComments(const QString &text,
                                                     const QTextDocument *document)
{
    QList<CopyrightInfo> notices;
    QRegularExpressionMatchIterator comments = commentPattern().globalMatch(text);
    while (comments.hasNext()) {
        const QRegularExpressionMatch match = comments.next();
        if (isNotice(match.captured()))
            notices.append(noticeAt(match.capturedStart(), match.capturedEnd(), document));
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
