#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <map>

namespace TextEditor {
class TextDocument;
}

namespace Tesselo {

struct LineChange
{
    QString fileName; // without its folder, as it was when the line was recorded
    int lineNumber = 0;
    QString lineText;
};

// Keeps the lines most recently edited in every text document, and shows those of the other
// documents to the model as recent context.
class ChangesManager : public QObject
{
    Q_OBJECT

public:
    static ChangesManager &instance();

    // Records the line that holds position after an edit of document, keeping at most
    // maxChanges lines of the document (the setting's value as the edit comes: a lower value
    // shortens a longer list by one line per later edit). charsRemoved and charsAdded are those
    // of the document's change notification and are not needed.
    void recordChange(TextEditor::TextDocument *document,
                      int position,
                      int charsRemoved,
                      int charsAdded,
                      int maxChanges);
    // The recorded lines of every document but currentDocument, one per line.
    QString recentChangesText(TextEditor::TextDocument *currentDocument) const;

private:
    ChangesManager() = default;

    using DocumentId = quint64;
    DocumentId idOf(TextEditor::TextDocument *document);

    // Documents are known by an id that is never given again: the address of a closed
    // document may be reused by a new one, which must not inherit the old lines. The lines of
    // a closed document stay.
    QHash<const TextEditor::TextDocument *, DocumentId> m_documentIds;
    DocumentId m_nextId = 1;
    std::map<DocumentId, QList<LineChange>> m_documentChanges;
};

} // namespace Tesselo
