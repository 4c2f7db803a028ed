#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>

namespace Utils {

// A cheap, comparable identifier backed by an interned name. Ids made from the same name are
// equal; the default Id is invalid.
class Id
{
public:
    Id() = default;
    Id(const char *name);
    explicit Id(const QByteArray &name);

    static Id fromString(const QString &name);
    static Id fromName(const QByteArray &name);

    Id withSuffix(const QString &suffix) const;
    Id withSuffix(const char *suffix) const;
    Id withPrefix(const char *prefix) const;

    QByteArray name() const;
    QString toString() const;
    bool isValid() const { return m_id != 0; }
    quintptr uniqueIdentifier() const { return m_id; }

    bool operator==(const Id &other) const { return m_id == other.m_id; }
    bool operator!=(const Id &other) const { return m_id != other.m_id; }
    // Orders by name, so lists of ids sort the way their names do.
    bool operator<(const Id &other) const;

private:
    quintptr m_id = 0;
};

inline size_t qHash(const Id &id, size_t seed = 0)
{
    return ::qHash(id.uniqueIdentifier(), seed);
}

} // namespace Utils

Q_DECLARE_METATYPE(Utils::Id)
