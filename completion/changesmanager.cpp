/*
 * Collects edited lines per document and joins those of the other documents into one text.
 * recordChange() finds a document's list through idOf(), which gives out an id at the first
 * recorded edit; recentChangesText() only reads. Both belong to the GUI thread, as the maps they
 * share have no lock.
 */
#include "changesmanager.h"

#include "llmcore/threadcheck.h"

#include <texteditor/textdocument.h>

#include <QTextBlock>
#include <QTextDocument>

namespace Tesselo {

ChangesManager &ChangesManager::instance()
{
    static ChangesManager manager;
    return manager;
}

ChangesManager::DocumentId ChangesManager::idOf(TextEditor::TextDocument *document)
{
    const auto known = m_documentIds.constFind(document);
    if (known != m_documentIds.constEnd())
        return known.value();
    const DocumentId id = m_nextId++;
    m_documentIds.insert(document, id);
    // Only the address is used here: the document is already gone when this runs.
    connect(
        document, &QObject::destroyed, this, [this, document] { m_documentIds.remove(document); });
    return id;
}

void ChangesManager::recordChange(TextEditor::TextDocument *document,
                                  int position,
                                  int charsRemoved,
                                  int charsAdded,
                                  int maxChanges)
{
    Q_UNUSED(charsRemoved)
    Q_UNUSED(charsAdded)
    TESSELO_ASSERT_GUI_THREAD();
    if (!document || !document->document())
        return;
    const QTextBlock block = document->document()->findBlock(position);
    if (!block.isValid())
        return;

    QList<LineChange> &changes = m_documentChanges[idOf(document)];
    const int lineNumber = block.blockNumber();
    // One entry per line number: a further edit replaces the text but leaves the entry in its
    // place, so the list is ordered by when its lines were first recorded.
    for (LineChange &change : changes) {
        if (change.lineNumber == lineNumber) {
            change.lineText = block.text();
            return;
        }
    }
    changes.append({document->filePath().fileName(), lineNumber, block.text()});
    if (changes.size() > maxChanges)
        changes.removeFirst();
}

QString ChangesManager::recentChangesText(TextEditor::TextDocument *currentDocument) const
{
    TESSELO_ASSERT_GUI_THREAD();
    // Ids start at 1, so 0, for a null document or one without recorded edits, excludes nothing.
    const DocumentId currentId = m_documentIds.value(currentDocument, 0);
    QString text;
    // The map goes by ascending id: documents come in the order of their first recorded edit.
    for (const auto &[id, changes] : m_documentChanges) {
        if (id == currentId)
            continue;
        for (const LineChange &change : changes)
            text += change.lineText + QLatin1Char('\n');
    }
    return text;
}

} // namespace Tesselo
