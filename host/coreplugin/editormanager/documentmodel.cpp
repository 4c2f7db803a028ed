/*
 * Keeps one process-wide list of entries, each pairing a document with its editors, and answers
 * queries by scanning it from the front. EditorManager, a friend, changes it: adding an editor
 * creates the document's entry when there is none, and removing the last editor drops the entry,
 * so no entry stays behind without editors. Results are copies, so a caller may close documents
 * while looping over them.
 */
#include <coreplugin/editormanager/documentmodel.h>

#include <coreplugin/idocument.h>
#include <coreplugin/editormanager/ieditor.h>

namespace Core {

namespace {

struct Entry
{
    IDocument *document = nullptr;
    QList<IEditor *> editors;
};

QList<Entry> &entries()
{
    static QList<Entry> list;
    return list;
}

} // namespace

QList<IDocument *> DocumentModel::openedDocuments()
{
    QList<IDocument *> result;
    for (const Entry &entry : std::as_const(entries()))
        result.append(entry.document);
    return result;
}

IDocument *DocumentModel::documentForFilePath(const Utils::FilePath &filePath)
{
    // An empty path finds nothing, even if an open document has no file path itself.
    if (filePath.isEmpty())
        return nullptr;
    for (const Entry &entry : std::as_const(entries())) {
        if (entry.document->filePath() == filePath)
            return entry.document;
    }
    return nullptr;
}

QList<IEditor *> DocumentModel::editorsForDocument(IDocument *document)
{
    for (const Entry &entry : std::as_const(entries())) {
        if (entry.document == document)
            return entry.editors;
    }
    return {};
}

QList<IEditor *> DocumentModel::editorsForOpenedDocuments()
{
    QList<IEditor *> result;
    for (const Entry &entry : std::as_const(entries()))
        result += entry.editors;
    return result;
}

void DocumentModel::addEditor(IEditor *editor)
{
    IDocument *document = editor->document();
    for (Entry &entry : entries()) {
        if (entry.document == document) {
            entry.editors.append(editor);
            return;
        }
    }
    entries().append({document, {editor}});
}

bool DocumentModel::removeEditor(IEditor *editor)
{
    QList<Entry> &list = entries();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // removeOne() is false where the entry lacks the editor, and the scan goes on. With
        // editors a and b, removing a returns false and keeps the entry; removing b then drops it
        // and returns true.
        if (list[i].editors.removeOne(editor)) {
            if (!list[i].editors.isEmpty())
                return false;
            list.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace Core
