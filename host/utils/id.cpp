/*
 * Interns names as small integers, so that ids compare and hash by number and the text is looked
 * up when it is needed. The two registry tables mirror each other and only grow, so an id keeps
 * its meaning while the process runs. The numbers follow the order in which names are first seen,
 * so they can differ between runs.
 */
#include "id.h"

#include <QHash>
#include <QVector>

namespace Utils {

namespace {

struct IdRegistry
{
    QHash<QByteArray, quintptr> idFromName;
    QVector<QByteArray> nameFromId{QByteArray()}; // index 0 is the invalid id
};

IdRegistry &registry()
{
    static IdRegistry theRegistry;
    return theRegistry;
}

quintptr idForName(const QByteArray &name)
{
    if (name.isEmpty())
        return 0;
    IdRegistry &r = registry();
    auto it = r.idFromName.constFind(name);
    if (it != r.idFromName.constEnd())
        return it.value();
    // The size before appending is the new index; with slot 0 taken, the first name gets 1.
    const quintptr id = quintptr(r.nameFromId.size());
    r.nameFromId.append(name);
    r.idFromName.insert(name, id);
    return id;
}

} // namespace

Id::Id(const char *name)
    : m_id(idForName(QByteArray(name)))
{}

Id::Id(const QByteArray &name)
    : m_id(idForName(name))
{}

Id Id::fromString(const QString &name)
{
    return Id(name.toUtf8());
}

Id Id::fromName(const QByteArray &name)
{
    return Id(name);
}

Id Id::withSuffix(const QString &suffix) const
{
    return Id(name() + suffix.toUtf8());
}

Id Id::withSuffix(const char *suffix) const
{
    return Id(name() + suffix);
}

Id Id::withPrefix(const char *prefix) const
{
    return Id(QByteArray(prefix) + name());
}

QByteArray Id::name() const
{
    return registry().nameFromId.value(qsizetype(m_id));
}

QString Id::toString() const
{
    return QString::fromUtf8(name());
}

bool Id::operator<(const Id &other) const
{
    return name() < other.name();
}

} // namespace Utils
