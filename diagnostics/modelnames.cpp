/*
 * Judges model names by their text alone: whether a configured name is among the installed ones,
 * which installed names resemble it, and whether its words hint at instruct or base training.
 * nearMatches() compares in lower case and ranks by scores in bands, from a mere difference in
 * case through another tag and typing mistakes to names that contain one another, with
 * editDistance() measuring closeness. looksInstruct() and looksBase() split the name into words
 * first and compare those.
 */
#include "modelnames.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace Tesselo::Diagnostics::ModelNames {

namespace {

QString withoutTag(const QString &model)
{
    return model.section(QLatin1Char(':'), 0, 0);
}

// The words of a name: "qwen2.5-coder:7b-instruct-q4_K_M" gives qwen2, 5, coder, 7b, instruct,
// q4, k, m.
QStringList wordsOf(const QString &model)
{
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    return model.toLower().split(separators, Qt::SkipEmptyParts);
}

bool hasWord(const QString &model, std::initializer_list<QLatin1String> words)
{
    // Whole words are compared, so "codellama:7b" does not count as having the word "code", while
    // "codellama:7b-code" does.
    const QStringList present = wordsOf(model);
    return std::any_of(
        words.begin(), words.end(), [&](QLatin1String word) { return present.contains(word); });
}

} // namespace

bool isInstalled(const QString &model, const QStringList &installed)
{
    if (installed.contains(model))
        return true;
    return !model.contains(QLatin1Char(':'))
           && installed.contains(model + QStringLiteral(":latest"));
}

int editDistance(QStringView a, QStringView b)
{
    // Two rows of the distance table suffice, as a cell needs its left, upper and upper-left
    // neighbours. The swap leaves the newest row in previous, which also gives the right answer
    // for an empty a: the length of b.
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

QStringList nearMatches(const QString &model, const QStringList &installed, int limit)
{
    const QString wanted = model.toLower();
    const QString wantedBase = withoutTag(wanted);
    // Typing mistakes: a couple of characters, more in a long name.
    const int typoBound = std::max(2, int(wanted.size() / 5));

    struct Candidate
    {
        int score;
        qsizetype order;
        QString name;
    };
    QList<Candidate> candidates;
    for (qsizetype i = 0; i < installed.size(); ++i) {
        const QString &name = installed.at(i);
        if (name.isEmpty() || name == model)
            continue;
        const QString lower = name.toLower();
        int score = -1;
        if (lower == wanted) {
            score = 0;
        } else if (withoutTag(lower) == wantedBase) {
            // The same model in another size or quantisation: the closer tag first.
            score = 100 + editDistance(lower, wanted);
        } else if (const int distance = editDistance(lower, wanted); distance <= typoBound) {
            // The bound grows with the wanted name: up to 14 characters allow 2 mistakes, 20
            // characters allow 4.
            score = 200 + distance;
        } else if (std::min(lower.size(), wanted.size()) >= 3
                   && (lower.contains(wantedBase) || wanted.contains(withoutTag(lower)))) {
            // Names of one or two characters are kept out of this band, as they would be found
            // inside too many others. Among the rest, the smaller the difference in length, the
            // better the rank.
            score = 300 + int(std::abs(lower.size() - wanted.size()));
        }
        if (score >= 0)
            candidates.append({score, i, name});
    }
    // A stable sort keeps equal scores in the order of the installed list.
    std::stable_sort(candidates.begin(),
                     candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score < b.score; });
    QStringList result;
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (result.size() >= limit)
            break;
        result.append(candidate.name);
    }
    return result;
}

bool looksInstruct(const QString &model)
{
    return hasWord(model,
                   {QLatin1String("instruct"),
                    QLatin1String("inst"),
                    QLatin1String("chat"),
                    QLatin1String("it")});
}

bool looksBase(const QString &model)
{
    return hasWord(model, {QLatin1String("base"), QLatin1String("code"), QLatin1String("text")});
}

} // namespace Tesselo::Diagnostics::ModelNames
