#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

namespace Utils {

// Expands the host's variables in user-entered text: "%{Name}" for a plain variable and
// "%{Prefix:argument}" for a prefixed one, for example "%{Env:HOME}". Unknown variables are
// left in the text as written, so nothing the user typed is lost.
class MacroExpander
{
public:
    using StringFunction = std::function<QString()>;
    using PrefixFunction = std::function<QString(const QString &)>;

    MacroExpander();

    void registerVariable(const QByteArray &name,
                          const QString &description,
                          const StringFunction &value);
    void registerPrefix(const QByteArray &prefix,
                        const QString &description,
                        const PrefixFunction &value);

    // Sets *found to whether the variable is known; the result is empty when it is not.
    QString value(const QByteArray &variable, bool *found = nullptr) const;
    QString expand(const QString &text) const;

    QStringList variableNames() const;

private:
    QHash<QByteArray, StringFunction> m_variables;
    QHash<QByteArray, PrefixFunction> m_prefixes;
    QHash<QByteArray, QString> m_descriptions;
};

// The expander every aspect uses unless it is given its own; it knows "Env:".
MacroExpander *globalMacroExpander();

} // namespace Utils
