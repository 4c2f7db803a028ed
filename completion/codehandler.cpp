/*
 * Walks through a Markdown answer line by line, copying fenced code and turning the prose around
 * it into comments. processText() switches between the two at each fence line and collects prose
 * until the next code line, since only the opening fence tells which comment prefix fits. No state
 * is kept between calls except a constant prefix table.
 */
#include "codehandler.h"

#include <QHash>
#include <QStringList>

namespace Tesselo {

namespace {

const QHash<QString, QString> &commentPrefixes()
{
    static const QHash<QString, QString> prefixes = [] {
        QHash<QString, QString> table;
        for (const char *name :
             {"python", "py", "ruby", "rb", "r", "shell", "bash", "sh", "perl", "pl"})
            table.insert(QString::fromLatin1(name), QStringLiteral("#"));
        for (const char *name : {"lua", "haskell", "hs"})
            table.insert(QString::fromLatin1(name), QStringLiteral("--"));
        for (const char *name : {"javascript",
                                 "js",
                                 "typescript",
                                 "ts",
                                 "cpp",
                                 "c++",
                                 "c",
                                 "java",
                                 "csharp",
                                 "cs",
                                 "php",
                                 "rust",
                                 "rs",
                                 "go",
                                 "swift",
                                 "kotlin",
                                 "kt",
                                 "scala"})
            table.insert(QString::fromLatin1(name), QStringLiteral("//"));
        return table;
    }();
    return prefixes;
}

bool isFence(const QString &line)
{
    return line.trimmed().startsWith(QLatin1String("```"));
}

} // namespace

QString CodeHandler::commentPrefix(const QString &language)
{
    return commentPrefixes().value(language.toLower(), QStringLiteral("//"));
}

QString CodeHandler::detectLanguage(const QString &fenceLine)
{
    const QString line = fenceLine.trimmed();
    // A bare fence of three characters names no language; "``` cpp" gives "cpp".
    if (line.size() <= 3)
        return {};
    return line.mid(3).trimmed();
}

QString CodeHandler::processText(const QString &text)
{
    QString result;
    QString language;
    QString pendingComments;
    bool inBlock = false;

    // Prose waits until the language of the block around it is known.
    const auto flushComments = [&] {
        if (pendingComments.isEmpty())
            return;
        const QString prefix = commentPrefix(language);
        // Each collected line ends in a newline, so the split yields an empty last part, which
        // becomes a blank line after the comments: "Note" comes out as "// Note" and an empty
        // line.
        const QStringList parts = pendingComments.split(QLatin1Char('\n'));
        for (const QString &part : parts) {
            const QString trimmed = part.trimmed();
            if (trimmed.isEmpty())
                result += QLatin1Char('\n');
            else
                result += prefix + QLatin1Char(' ') + trimmed + QLatin1Char('\n');
        }
        pendingComments.clear();
    };

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (isFence(line)) {
            // Read at the opening fence only. The closing one leaves the language as it is, so
            // prose after the last block still gets that block's prefix.
            if (!inBlock)
                language = detectLanguage(line);
            inBlock = !inBlock;
        } else if (inBlock) {
            // Takes effect at the first code line of a block, as nothing is pending after that. A
            // block without lines never gets here, and its prose waits for the next block.
            flushComments();
            result += line + QLatin1Char('\n');
        } else {
            pendingComments += line.trimmed() + QLatin1Char('\n');
        }
    }
    // Writes prose that no code line followed. If the answer had no fence at all, the language is
    // still empty and the prefix is "//".
    flushComments();
    return result;
}

} // namespace Tesselo
