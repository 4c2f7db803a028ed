#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <list>
#include <optional>
#include <utility>

namespace Tesselo {

// Recent suggestions by the context that made them: the code before and after the cursor and
// what chose the model. The least recently used goes first once the cache is full.
class SuggestionCache
{
public:
    explicit SuggestionCache(int capacity = 300);

    static QByteArray
    keyFor(const QString &prefix, const QString &suffix, const QString &configuration);

    // The suggestion kept for the key, which then counts as used.
    std::optional<QString> find(const QByteArray &key);
    void insert(const QByteArray &key, const QString &suggestion);
    void clear();
    int size() const { return int(m_index.size()); }
    int capacity() const { return m_capacity; }

private:
    using Entries = std::list<std::pair<QByteArray, QString>>;

    int m_capacity;
    // The most recently used first.
    Entries m_entries;
    QHash<QByteArray, Entries::iterator> m_index;
};

} // namespace Tesselo
