#pragma once

#include <utils/filepath.h>

#include <QList>

namespace Core {

class IDocument;
class IEditor;

// The documents open in the editor area, in the order they were opened, each with its editors.
class DocumentModel
{
public:
    static QList<IDocument *> openedDocuments();
    // The open document of that path, or null.
    static IDocument *documentForFilePath(const Utils::FilePath &filePath);
    static QList<IEditor *> editorsForDocument(IDocument *document);
    static QList<IEditor *> editorsForOpenedDocuments();

private:
    friend class EditorManager;
    static void addEditor(IEditor *editor);
    // Forgets the editor; returns true when it was its document's last one.
    static bool removeEditor(IEditor *editor);
};

} // namespace Core
