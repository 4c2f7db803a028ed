/*
 * Replaces "%{...}" references in text with values from registered functions. expand() finds each
 * reference and asks value(), which tries the plain variables first and then the prefixes. The
 * functions run at every lookup and nothing is cached, so a result reflects the state at that
 * moment.
 */
#include "macroexpander.h"

#include <QStringList>

namespace Utils {

MacroExpander::MacroExpander()
{
    registerPrefix("Env", "Value of an environment variable.", [](const QString &name) {
        // An unset environment variable still counts as found, so its reference expands to nothing
        // instead of staying in the text.
        return qEnvironmentVariable(name.toLocal8Bit().constData());
    });
}

void MacroExpander::registerVariable(const QByteArray &name,
                                     const QString &description,
                                     const StringFunction &value)
{
    // Registering a name again replaces the earlier function and description.
    m_variables.insert(name, value);
    m_descriptions.insert(name, description);
}

void MacroExpander::registerPrefix(const QByteArray &prefix,
                                   const QString &description,
                                   const PrefixFunction &value)
{
    m_prefixes.insert(prefix, value);
    // The description key shows the form to type, so variableNames() lists "Env:<value>" rather
    // than "Env".
    m_descriptions.insert(prefix + ":<value>", description);
}

QString MacroExpander::value(const QByteArray &variable, bool *found) const
{
    if (const auto it = m_variables.constFind(variable); it != m_variables.cend()) {
        if (found)
            *found = true;
        return (*it)();
    }
    const int colon = variable.indexOf(':');
    // The first colon splits the name: "Env:A:B" passes "A:B" to the function. A leading colon
    // leaves no prefix and is not matched.
    if (colon > 0) {
        const auto it = m_prefixes.constFind(variable.left(colon));
        if (it != m_prefixes.cend()) {
            if (found)
                *found = true;
            return (*it)(QString::fromUtf8(variable.mid(colon + 1)));
        }
    }
    if (found)
        *found = false;
    return {};
}

QString MacroExpander::expand(const QString &text) const
{
    // One pass only: an expanded value is not expanded again, so a variable whose value
    // contains "%{...}" cannot make the expansion loop.
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype start = text.indexOf(QLatin1String("%{"), pos);
        if (start < 0) {
            result += QStringView(text).mid(pos);
            break;
        }
        // In "a%{X}b" start is 1 and end is 4, so the name is the one character at 3 and scanning
        // resumes at 5. The first closing brace ends the name, so references do not nest.
        const qsizetype end = text.indexOf(QLatin1Char('}'), start + 2);
        if (end < 0) {
            // An unclosed reference is copied as it stands, with the rest of the text.
            result += QStringView(text).mid(pos);
            break;
        }
        result += QStringView(text).mid(pos, start - pos);
        const QByteArray name = QStringView(text).mid(start + 2, end - start - 2).toUtf8();
        bool found = false;
        const QString expanded = value(name, &found);
        if (found)
            result += expanded;
        else
            result += QStringView(text).mid(start, end - start + 1);
        pos = end + 1;
    }
    return result;
}

QStringList MacroExpander::variableNames() const
{
    QStringList names;
    for (auto it = m_descriptions.cbegin(); it != m_descriptions.cend(); ++it)
        names.append(QString::fromUtf8(it.key()));
    names.sort();
    return names;
}

MacroExpander *globalMacroExpander()
{
    static MacroExpander theExpander;
    return &theExpander;
}

} // namespace Utils
