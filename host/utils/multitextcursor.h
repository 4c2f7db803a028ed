#pragma once

#include <QList>
#include <QTextCursor>

namespace Utils {

// The cursors of an editor: the main cursor, which the editor's own text cursor follows, and any
// others the user added. Cursors are kept in the order they were added, the main one last.
class MultiTextCursor
{
public:
    MultiTextCursor() = default;
    explicit MultiTextCursor(const QList<QTextCursor> &cursors);

    bool isNull() const { return m_cursors.isEmpty(); }
    bool hasMultipleCursors() const { return m_cursors.size() > 1; }
    int cursorCount() const { return int(m_cursors.size()); }
    QList<QTextCursor> cursors() const { return m_cursors; }

    QTextCursor mainCursor() const;
    void setMainCursor(const QTextCursor &cursor);
    // Adds a cursor and makes it the main one; a cursor at the place of another replaces it.
    void addCursor(const QTextCursor &cursor);
    // Keeps only the main cursor.
    void clearAdditionalCursors();

    bool hasSelection() const;

private:
    QList<QTextCursor> m_cursors;
};

} // namespace Utils
