/*
 * Converts between the protocol's values and the editor's: document URIs and file paths, positions
 * or ranges and text cursors, MIME types and language ids. Paths pass through an optional mapper,
 * since the server may see the files elsewhere than the host. Positions are kept zero-based as the
 * protocol has them and are shifted by one line in toTextPosition(), through which the conversions
 * to the editor go. Range builds on Position's ordering for its comparisons.
 */
#include "lsptypes.h"

#include <utils/textutils.h>

#include <QHash>
#include <QMimeDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace LanguageServerProtocol {

Utils::FilePath DocumentUri::toFilePath(const PathMapper &mapToHostPath) const
{
    // A URI that is not a local file gives an empty path, which callers must check for.
    if (!isLocalFile())
        return {};
    const Utils::FilePath serverPath = Utils::FilePath::fromString(toLocalFile());
    // An empty mapper means the server's paths are the host's own.
    return mapToHostPath ? mapToHostPath(serverPath) : serverPath;
}

DocumentUri DocumentUri::fromProtocol(const QString &uri)
{
    return DocumentUri(QUrl(uri));
}

DocumentUri DocumentUri::fromFilePath(const Utils::FilePath &file,
                                      const PathMapper &mapToServerPath)
{
    // Mapped before the URL is made, because the URI has to hold the path as the server knows it.
    const Utils::FilePath serverPath = mapToServerPath ? mapToServerPath(file) : file;
    return DocumentUri(QUrl::fromLocalFile(serverPath.toString()));
}

Position::Position(int line, int character)
{
    setLine(line);
    setCharacter(character);
}

// Both counts start at 0, as in the protocol, so there is no shift here; positionInBlock() counts
// UTF-16 units, the protocol's default too.
Position::Position(const QTextCursor &cursor)
    : Position(cursor.blockNumber(), cursor.positionInBlock())
{}

// The editor's own positions count lines from 1; the protocol's from 0.
static Utils::Text::Position toTextPosition(const Position &position)
{
    if (!position.isValid())
        return {};
    return {position.line() + 1, position.character()};
}

int Position::toPositionInDocument(const QTextDocument *document) const
{
    return toTextPosition(*this).toPositionInDocument(document);
}

QTextCursor Position::toTextCursor(QTextDocument *document) const
{
    return toTextPosition(*this).toTextCursor(document);
}

bool Position::operator<(const Position &other) const
{
    // The character decides only within one line: (2, 9) comes before (3, 0).
    return line() < other.line() || (line() == other.line() && character() < other.character());
}

Range::Range(const Position &start, const Position &end)
{
    // The ends are stored as given; contains() and overlaps() need a start that does not lie after
    // the end.
    setStart(start);
    setEnd(end);
}

Range::Range(const QTextCursor &cursor)
{
    QTextCursor from = cursor;
    // selectionStart() and selectionEnd() are in document order, so a selection dragged backwards
    // gives the same range; without a selection both ends are the cursor's position.
    from.setPosition(cursor.selectionStart());
    QTextCursor to = cursor;
    to.setPosition(cursor.selectionEnd());
    setStart(Position(from));
    setEnd(Position(to));
}

bool Range::contains(const Position &position) const
{
    // Both ends count as inside: (1, 0) to (1, 5) contains (1, 5).
    return !(position < start()) && !(end() < position);
}

bool Range::overlaps(const Range &range) const
{
    // Ranges that merely touch overlap too, such as one ending at (1, 5) and one starting there.
    return !(range.end() < start()) && !(end() < range.start());
}

QTextCursor Range::toSelection(QTextDocument *document) const
{
    return Utils::Text::Range{toTextPosition(start()), toTextPosition(end())}.toTextCursor(
        document);
}

TextDocumentPositionParams::TextDocumentPositionParams(const TextDocumentIdentifier &document,
                                                       const Position &position)
{
    setTextDocument(document);
    setPosition(position);
}

QString TextDocumentItem::mimeTypeToLanguageId(const QString &mimeTypeName)
{
    return mimeTypeToLanguageId(QMimeDatabase().mimeTypeForName(mimeTypeName));
}

QString TextDocumentItem::mimeTypeToLanguageId(const QMimeType &mimeType)
{
    // Built once, at the first call. Keys are exact MIME names, hence an entry for each listed
    // spelling of a type, such as the three for JavaScript.
    static const QHash<QString, QString> languageIds{
        {QStringLiteral("text/x-c++src"), QStringLiteral("cpp")},
        {QStringLiteral("text/x-c++hdr"), QStringLiteral("cpp")},
        {QStringLiteral("text/x-csrc"), QStringLiteral("c")},
        {QStringLiteral("text/x-chdr"), QStringLiteral("c")},
        {QStringLiteral("text/x-objcsrc"), QStringLiteral("objective-c")},
        {QStringLiteral("text/x-objc++src"), QStringLiteral("objective-cpp")},
        {QStringLiteral("text/x-csharp"), QStringLiteral("csharp")},
        {QStringLiteral("text/x-java"), QStringLiteral("java")},
        {QStringLiteral("text/x-python"), QStringLiteral("python")},
        {QStringLiteral("text/x-python3"), QStringLiteral("python")},
        {QStringLiteral("text/rust"), QStringLiteral("rust")},
        {QStringLiteral("text/x-rust"), QStringLiteral("rust")},
        {QStringLiteral("text/x-go"), QStringLiteral("go")},
        {QStringLiteral("text/javascript"), QStringLiteral("javascript")},
        {QStringLiteral("application/javascript"), QStringLiteral("javascript")},
        {QStringLiteral("application/x-javascript"), QStringLiteral("javascript")},
        {QStringLiteral("application/typescript"), QStringLiteral("typescript")},
        {QStringLiteral("text/x-qml"), QStringLiteral("qml")},
        {QStringLiteral("application/json"), QStringLiteral("json")},
        {QStringLiteral("text/x-cmake"), QStringLiteral("cmake")},
        {QStringLiteral("text/x-makefile"), QStringLiteral("makefile")},
        {QStringLiteral("application/x-shellscript"), QStringLiteral("shellscript")},
        {QStringLiteral("text/html"), QStringLiteral("html")},
        {QStringLiteral("text/css"), QStringLiteral("css")},
        {QStringLiteral("application/xml"), QStringLiteral("xml")},
        {QStringLiteral("text/xml"), QStringLiteral("xml")},
        {QStringLiteral("application/x-yaml"), QStringLiteral("yaml")},
        {QStringLiteral("application/yaml"), QStringLiteral("yaml")},
        {QStringLiteral("text/markdown"), QStringLiteral("markdown")},
        {QStringLiteral("text/x-ruby"), QStringLiteral("ruby")},
        {QStringLiteral("application/x-ruby"), QStringLiteral("ruby")},
        {QStringLiteral("application/x-php"), QStringLiteral("php")},
        {QStringLiteral("text/x-tex"), QStringLiteral("latex")},
        {QStringLiteral("text/x-patch"), QStringLiteral("diff")},
        {QStringLiteral("text/x-diff"), QStringLiteral("diff")},
        {QStringLiteral("text/plain"), QStringLiteral("plaintext")},
    };
    if (!mimeType.isValid())
        return {};
    // The type itself first, then its ancestors nearest first, so that a C++ header is "cpp"
    // although it also descends from the C header type and from plain text.
    QStringList names{mimeType.name()};
    // Aliases come before ancestors, so another name of the same type wins over a more general
    // type.
    names += mimeType.aliases();
    names += mimeType.allAncestors();
    for (const QString &name : std::as_const(names)) {
        const auto found = languageIds.constFind(name);
        if (found != languageIds.cend())
            return *found;
    }
    // None of the names is listed, so the caller gets an empty id.
    return {};
}

} // namespace LanguageServerProtocol
