#pragma once

#include <utils/filepath.h>
#include <utils/id.h>

#include <QObject>

QT_BEGIN_NAMESPACE
class QTabWidget;
class QWidget;
QT_END_NAMESPACE

namespace Core {

class IDocument;
class IEditor;

namespace Internal {
class EditorManagerAccess;
}

// Opens files in editors, one editor per document, shown as the tabs of the editor area, and
// says which editor is current. The editor area is made on first use without a parent; the main
// window places it (<coreplugin/host/coresetup.h>), and closes every document before it goes.
class EditorManager : public QObject
{
    Q_OBJECT

public:
    static EditorManager *instance();

    static IEditor *currentEditor();
    static IDocument *currentDocument();

    // Opens the file in an editor made by the newest editor factory for its MIME type and makes
    // it current; a file already open only gets its editor made current. On failure writes the
    // reason to General Messages and returns null.
    static IEditor *openEditor(const Utils::FilePath &filePath, Utils::Id editorId = {});
    static void activateEditor(IEditor *editor);

    // Closes the document's editors. With askAboutModifiedEditors, a modified document first asks
    // whether to save it; answering Cancel, or a failed save, keeps it open and returns false.
    static bool closeDocument(IDocument *document, bool askAboutModifiedEditors = true);
    static bool closeDocuments(const QList<IDocument *> &documents,
                               bool askAboutModifiedEditors = true);
    static bool closeAllDocuments(bool askAboutModifiedEditors = true);

    // Saves the document to its file; a failure is written to General Messages.
    static bool saveDocument(IDocument *document);

signals:
    void currentEditorChanged(Core::IEditor *editor);
    void editorOpened(Core::IEditor *editor);
    void documentOpened(Core::IDocument *document);
    void editorAboutToClose(Core::IEditor *editor);
    // The document has left DocumentModel but still exists until the event loop runs again.
    void documentClosed(Core::IDocument *document);
    void aboutToSave(Core::IDocument *document);
    void saved(Core::IDocument *document);

private:
    friend class Internal::EditorManagerAccess;
    static QTabWidget *editorArea();

    EditorManager();
    void addEditor(IEditor *editor);
    void removeEditor(IEditor *editor);
    void updateTab(IEditor *editor);
    void setCurrentEditor(IEditor *editor);
    bool askToSave(IDocument *document);

    class Private;
    Private *d;
};

} // namespace Core
