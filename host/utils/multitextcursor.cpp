/*
 * Keeps an ordered list of text cursors whose last element is the main one. Adding a cursor
 * therefore also changes which is main, and a list passed to the constructor makes its last
 * non-null cursor the main one.
 */
#include "multitextcursor.h"

#include <algorithm>

namespace Utils {

MultiTextCursor::MultiTextCursor(const QList<QTextCursor> &cursors)
{
    for (const QTextCursor &cursor : cursors)
        addCursor(cursor);
}

QTextCursor MultiTextCursor::mainCursor() const
{
    return m_cursors.isEmpty() ? QTextCursor() : m_cursors.last();
}

void MultiTextCursor::setMainCursor(const QTextCursor &cursor)
{
    if (m_cursors.isEmpty())
        m_cursors.append(cursor);
    else
        m_cursors.last() = cursor;
}

void MultiTextCursor::addCursor(const QTextCursor &cursor)
{
    if (cursor.isNull())
        return;
    // Positions alone are compared, so a cursor with a different selection but the same position
    // is replaced too.
    m_cursors.removeIf(
        [&cursor](const QTextCursor &other) { return other.position() == cursor.position(); });
    m_cursors.append(cursor);
}

void MultiTextCursor::clearAdditionalCursors()
{
    if (m_cursors.size() > 1)
        m_cursors = {m_cursors.last()};
}

bool MultiTextCursor::hasSelection() const
{
    return std::any_of(m_cursors.cbegin(), m_cursors.cend(), [](const QTextCursor &cursor) {
        return cursor.hasSelection();
    });
}

} // namespace Utils
