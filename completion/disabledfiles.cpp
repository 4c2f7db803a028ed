/*
 * Looks for the first glob pattern of a list that a file's path matches; the compiled list is kept
 * until a different text comes in. A pattern without "/" is tried on the file name alone, one with
 * "/" on the whole path and then on what follows each "/".
 */
#include "disabledfiles.h"

#include "settings/codecompletionsettings.h"

#include <utils/filepath.h>

#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <utility>

namespace Tesselo {

namespace {

struct CompiledPatterns
{
    QString text;
    QList<std::pair<QString, QRegularExpression>> patterns;
};

// Asked for every character typed: the patterns are compiled again only when the text changes.
const CompiledPatterns &compiled(const QString &text)
{
    // Holds one list only: a reference returned earlier shows the new patterns after a call with
    // another text.
    static CompiledPatterns cache;
    if (cache.text != text || (cache.patterns.isEmpty() && !text.trimmed().isEmpty())) {
        cache.text = text;
        cache.patterns.clear();
        static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
        for (const QString &pattern : text.split(separators, Qt::SkipEmptyParts)) {
            // The expression has to match from start to end, and its "*" does not cross a "/".
            cache.patterns.append(
                {pattern,
                 QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))});
        }
    }
    return cache;
}

} // namespace

QString matchingPattern(const QString &patterns, const QString &filePath)
{
    if (patterns.trimmed().isEmpty() || filePath.isEmpty())
        return {};
    const QString fileName = QFileInfo(filePath).fileName();
    for (const auto &[pattern, expression] : compiled(patterns).patterns) {
        if (!pattern.contains(u'/')) {
            if (expression.match(fileName).hasMatch())
                return pattern;
            continue;
        }
        // A pattern with folders matches the end of the path from any folder on.
        for (qsizetype from = 0;;) {
            if (expression.match(QStringView(filePath).sliced(from)).hasMatch())
                return pattern;
            from = filePath.indexOf(u'/', from);
            if (from < 0)
                break;
            // Steps past the "/" just found, or the search would find it again without end.
            ++from;
        }
    }
    return {};
}

QString disablingPatternFor(const Utils::FilePath &filePath)
{
    return matchingPattern(Settings::codeCompletionSettings().ccDisabledFilePatterns(),
                           filePath.toString());
}

} // namespace Tesselo
