#pragma once

#include <utils/id.h>

#include <QList>

namespace Core {

// The UI contexts in which a command or widget is active. An empty context means everywhere.
class Context
{
public:
    Context() = default;
    explicit Context(Utils::Id c1) { add(c1); }
    Context(Utils::Id c1, Utils::Id c2)
    {
        add(c1);
        add(c2);
    }

    void add(Utils::Id id)
    {
        if (id.isValid() && !m_ids.contains(id))
            m_ids.append(id);
    }
    bool contains(Utils::Id id) const { return m_ids.contains(id); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    qsizetype size() const { return m_ids.size(); }
    Utils::Id at(qsizetype i) const { return m_ids.at(i); }
    QList<Utils::Id>::const_iterator begin() const { return m_ids.cbegin(); }
    QList<Utils::Id>::const_iterator end() const { return m_ids.cend(); }
    bool operator==(const Context &other) const { return m_ids == other.m_ids; }

private:
    QList<Utils::Id> m_ids;
};

} // namespace Core
