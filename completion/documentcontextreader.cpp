#include "documentcontextreader.h"

#include "changesmanager.h"
#include "settings/codecompletionsettings.h"

#include <languageserverprotocol/lsptypes.h>
#include <texteditor/textdocument.h>

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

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

// A comment is a notice when it says so, or when it holds both a year and a name (two
// capitalised words), as in "// 2024 Jane Doe". Only the comment's own text counts: a year or a
// name elsewhere in the file says nothing about this comment.
bool isNotice(const QString &comment)
{
    const QString lower = comment.toLower();
    if (lower.contains(QLatin1String("copyright")) || lower.contains(QLatin1String("(c)"))
        || lower.contains(QChar(0x00A9)))
        return true;
    return yearPattern().match(comment).hasMatch() && namePattern().match(comment).hasMatch();
}

// text is the document's plain text, whose offsets are the document's positions.
CopyrightInfo noticeAt(const QRegularExpressionMatch &match, const QTextDocument *document)
{
    return {document->findBlock(int(match.capturedStart())).blockNumber(),
            document->findBlock(int(match.capturedEnd())).blockNumber(),
            true};
}

// Stops at the first comment that can no longer join the first run of notices: comments come
// in document order, so once one starts two or more lines below the run's end, no later notice
// can join it and later runs do not count.
CopyrightInfo scanUntilHeaderEnds(const QString &text, const QTextDocument *document)
{
    CopyrightInfo header;
    QRegularExpressionMatchIterator comments = commentPattern().globalMatch(text);
    while (comments.hasNext()) {
        const QRegularExpressionMatch match = comments.next();
        if (header.found
            && document->findBlock(int(match.capturedStart())).blockNumber() > header.endLine + 1)
            break;
        if (!isNotice(match.captured()))
            continue;
        const CopyrightInfo notice = noticeAt(match, document);
        if (!header.found)
            header = notice;
        else
            header.endLine = notice.endLine;
    }
    return header;
}

// The header scan reads the whole document; its result is kept per document until the next
// change of its text, so that repeated requests on an unchanged document do not scan again.
struct CachedHeader
{
    bool valid = false;
    CopyrightInfo header;
};

CopyrightInfo cachedHeader(QTextDocument *document)
{
    static QHash<const QTextDocument *, CachedHeader> cache;
    auto entry = cache.find(document);
    if (entry == cache.end()) {
        entry = cache.insert(document, {});
        QObject::connect(document, &QTextDocument::contentsChange, document, [document] {
            cache[document].valid = false;
        });
        QObject::connect(document, &QObject::destroyed, [document] { cache.remove(document); });
    }
    if (!entry->valid)
        *entry = {true, scanUntilHeaderEnds(document->toPlainText(), document)};
    return entry->header;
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
    int line = startLine;
    for (QTextBlock block = m_document->findBlockByNumber(startLine); block.isValid();
         block = block.next(), ++line) {
        const QString text = block.text();
        if (line == endLine) {
            if (uint(cursorPosition) < uint(text.size()))
                result += QStringView(text).left(cursorPosition);
            else
                result += text;
            break;
        }
        result += text + QLatin1Char('\n');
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
            notices.append(noticeAt(match, document));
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
