/*
 * Recent texts sit in a list ordered by last use, and a hash maps each key to its list node, so a
 * lookup walks nothing. Splicing a node to the front moves no memory, which keeps the iterators in
 * the hash valid. List and hash must change together.
 */
#include "suggestioncache.h"

#include <QCryptographicHash>

namespace Tesselo {

// With at least one entry allowed, the node just inserted is never the one evicted.
SuggestionCache::SuggestionCache(int capacity)
    : m_capacity(qMax(1, capacity))
{}

// A digest rather than the texts: a key stays small however much context a request reads.
QByteArray
SuggestionCache::keyFor(const QString &prefix, const QString &suffix, const QString &configuration)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString *part : {&configuration, &prefix, &suffix}) {
        // The length goes in before the characters, so "ab" then "c" and "a" then "bc" give
        // different keys.
        const qint64 size = part->size();
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(part->constData()),
                                    part->size() * qsizetype(sizeof(QChar))));
    }
    return hash.result();
}

std::optional<QString> SuggestionCache::find(const QByteArray &key)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, found.value());
    return m_entries.front().second;
}

void SuggestionCache::insert(const QByteArray &key, const QString &suggestion)
{
    if (const auto found = m_index.constFind(key); found != m_index.cend()) {
        found.value()->second = suggestion;
        m_entries.splice(m_entries.begin(), m_entries, found.value());
        return;
    }
    m_entries.emplace_front(key, suggestion);
    m_index.insert(key, m_entries.begin());
    if (int(m_entries.size()) > m_capacity) {
        // The index entry goes first, while the node still holds its key.
        m_index.remove(m_entries.back().first);
        m_entries.pop_back();
    }
}

void SuggestionCache::clear()
{
    m_entries.clear();
    m_index.clear();
}

} // namespace Tesselo
