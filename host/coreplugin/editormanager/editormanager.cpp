/*
 * Opens files as tabs and keeps the tab widget, DocumentModel and the current editor in step.
 * openEditor() finds or creates an editor, addEditor() enters it in the model and the tabs, and
 * activateEditor() selects its tab and announces it. The user's tab changes arrive through the tab
 * widget's signals, whereas changes made by the code here block those signals and call
 * setCurrentEditor() directly. Closing keeps a fixed order: ask, announce, remove from model and
 * tabs, announce again, delete later.
 */
#include <coreplugin/editormanager/editormanager.h>

#include <coreplugin/editormanager/documentmodel.h>
#include <coreplugin/editormanager/ieditor.h>
#include <coreplugin/editormanager/ieditorfactory.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/icore.h>
#include <coreplugin/idocument.h>
#include <coreplugin/messagemanager.h>

#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QTabWidget>

namespace Core {

class EditorManager::Private
{
public:
    // Both pointers turn null when their object is destroyed; editorArea() then makes a new tab
    // widget.
    QPointer<QTabWidget> area;
    QPointer<IEditor> current;
};

namespace Internal {

// EditorManager befriends this class, so Host::editorArea() goes through it to reach the private
// function.
class EditorManagerAccess
{
public:
    static QTabWidget *editorArea() { return EditorManager::editorArea(); }
};

} // namespace Internal

QTabWidget *Host::editorArea()
{
    return Internal::EditorManagerAccess::editorArea();
}

EditorManager::EditorManager()
    : d(new Private)
{}

EditorManager *EditorManager::instance()
{
    // Never destroyed: editors hold widgets, which must not outlive the application object, so
    // they are closed explicitly (by the main window) rather than at static destruction.
    static EditorManager *manager = new EditorManager;
    return manager;
}

IEditor *EditorManager::currentEditor()
{
    return instance()->d->current;
}

IDocument *EditorManager::currentDocument()
{
    IEditor *editor = currentEditor();
    return editor ? editor->document() : nullptr;
}

QTabWidget *EditorManager::editorArea()
{
    EditorManager *manager = instance();
    if (!manager->d->area) {
        auto area = new QTabWidget;
        area->setObjectName(QStringLiteral("EditorArea"));
        area->setDocumentMode(true);
        area->setTabsClosable(true);
        area->setMovable(true);
        // Tabs can be dragged, so an index says nothing about the order in DocumentModel; the
        // editor is found by its widget. With no tab left the index is -1 and the widget null.
        connect(area, &QTabWidget::currentChanged, manager, [manager, area](int index) {
            QWidget *widget = area->widget(index);
            for (IEditor *editor : DocumentModel::editorsForOpenedDocuments()) {
                if (editor->widget() == widget) {
                    manager->setCurrentEditor(editor);
                    return;
                }
            }
            manager->setCurrentEditor(nullptr);
        });
        // QTabWidget only reports the click and removes nothing itself; closeDocument() does that,
        // after asking about changes.
        connect(area, &QTabWidget::tabCloseRequested, manager, [area](int index) {
            QWidget *widget = area->widget(index);
            for (IEditor *editor : DocumentModel::editorsForOpenedDocuments()) {
                if (editor->widget() == widget) {
                    closeDocument(editor->document());
                    return;
                }
            }
        });
        manager->d->area = area;
    }
    return manager->d->area;
}

IEditor *EditorManager::openEditor(const Utils::FilePath &filePath, Utils::Id editorId)
{
    Q_UNUSED(editorId)
    const Utils::FilePath path = filePath.absoluteFilePath();
    auto fail = [&path](const QString &reason) -> IEditor * {
        MessageManager::writeFlashing(
            tr("Could not open \"%1\": %2").arg(path.toUserOutput(), reason));
        return nullptr;
    };
    if (path.isEmpty())
        return fail(tr("no file was given."));

    // Comes before the check on disk, so a document whose file has since been deleted can still be
    // activated. The path is in the absolute form that open() is given below, so the two compare.
    if (IDocument *open = DocumentModel::documentForFilePath(path)) {
        IEditor *editor = DocumentModel::editorsForDocument(open).value(0);
        activateEditor(editor);
        return editor;
    }
    if (!path.isFile())
        return fail(tr("the file does not exist."));

    const QMimeType mimeType = QMimeDatabase().mimeTypeForFile(path.toString());
    IEditorFactory *factory = IEditorFactory::editorFactoryForMimeType(mimeType);
    if (!factory)
        return fail(tr("no editor opens files of type %1.").arg(mimeType.name()));
    IEditor *editor = factory->createEditor();
    if (!editor || !editor->document())
        return fail(tr("the editor could not be created."));

    QString errorString;
    // The editor is not yet in the model or the tabs, so deleting it undoes a failed open
    // completely.
    if (!editor->document()->open(&errorString, path)) {
        delete editor;
        return fail(errorString);
    }
    instance()->addEditor(editor);
    return editor;
}

void EditorManager::addEditor(IEditor *editor)
{
    IDocument *document = editor->document();
    // Must be asked before DocumentModel::addEditor(), after which the document is always in the
    // list.
    const bool newDocument = !DocumentModel::openedDocuments().contains(document);
    DocumentModel::addEditor(editor);
    editor->setParent(this);

    // The editor is the receiver, so the connection ends with it; removeEditor() cuts it earlier
    // by naming the same pair.
    connect(document, &IDocument::changed, editor, [this, editor] { updateTab(editor); });
    QTabWidget *area = editorArea();
    // Adding the first tab makes it current at once; the editor is announced as opened first.
    const QSignalBlocker blocker(area);
    area->addTab(editor->widget(), QString());
    // Fills in the empty tab text; it finds the tab by widget, so it has to follow addTab().
    updateTab(editor);
    emit editorOpened(editor);
    if (newDocument)
        emit documentOpened(document);
    // The blocker above still holds here. The one inside activateEditor() restores the blocked
    // state it found, so the tab widget's signals return only when this function ends.
    activateEditor(editor);
}

void EditorManager::updateTab(IEditor *editor)
{
    QTabWidget *area = editorArea();
    const int index = area->indexOf(editor->widget());
    if (index < 0)
        return;
    IDocument *document = editor->document();
    // A modified document named main.cpp shows as "main.cpp*".
    area->setTabText(index,
                     document->displayName()
                         + (document->isModified() ? QStringLiteral("*") : QString()));
    area->setTabToolTip(index, document->filePath().toUserOutput());
}

void EditorManager::activateEditor(IEditor *editor)
{
    if (!editor)
        return;
    QTabWidget *area = editorArea();
    const int index = area->indexOf(editor->widget());
    if (index >= 0) {
        // Blocked because the explicit call below announces the change, which also covers an
        // editor without a tab.
        const QSignalBlocker blocker(area);
        area->setCurrentIndex(index);
    }
    instance()->setCurrentEditor(editor);
    if (QWidget *widget = editor->widget(); widget && widget->isVisible())
        widget->setFocus();
}

void EditorManager::setCurrentEditor(IEditor *editor)
{
    if (d->current == editor)
        return;
    d->current = editor;
    emit currentEditorChanged(editor);
}

bool EditorManager::askToSave(IDocument *document)
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        ICore::dialogParent(),
        tr("Save Changes"),
        tr("\"%1\" has changes that are not saved. Save them before closing?")
            .arg(document->displayName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Save)
        return saveDocument(document);
    return true;
}

bool EditorManager::closeDocument(IDocument *document, bool askAboutModifiedEditors)
{
    // Only pointers are compared, so a document that is already closed is turned down without
    // being dereferenced. Null, as currentDocument() gives without an editor, returns false too.
    if (!document || !DocumentModel::openedDocuments().contains(document))
        return false;
    EditorManager *manager = instance();
    if (askAboutModifiedEditors && document->isModified() && !manager->askToSave(document))
        return false;
    // A copy, needed for the deletion at the end, when the model no longer knows these editors.
    const QList<IEditor *> editors = DocumentModel::editorsForDocument(document);
    // All editors are announced before the first is removed, so slots still find the model and the
    // tabs complete.
    for (IEditor *editor : editors)
        emit manager->editorAboutToClose(editor);
    for (IEditor *editor : editors)
        manager->removeEditor(editor);
    emit manager->documentClosed(document);
    // Later, so that a close asked for from inside the editor's own event handling is safe.
    for (IEditor *editor : editors)
        editor->deleteLater();
    return true;
}

void EditorManager::removeEditor(IEditor *editor)
{
    // Leaves the model first, so the search for a successor below cannot pick this editor.
    DocumentModel::removeEditor(editor);
    disconnect(editor->document(), nullptr, editor, nullptr);
    if (QWidget *widget = editor->widget()) {
        QTabWidget *area = editorArea();
        const int index = area->indexOf(widget);
        if (index >= 0) {
            const QSignalBlocker blocker(area);
            // removeTab() does not delete the widget; it belongs to the editor and goes with it
            // later, hence the hide() below.
            area->removeTab(index);
        }
        widget->hide();
    }
    // The tab widget has already moved to another tab, but silently. The editor behind that tab
    // becomes current, or null when no tab is left.
    if (d->current == editor) {
        IEditor *next = nullptr;
        if (QWidget *widget = editorArea()->currentWidget()) {
            for (IEditor *candidate : DocumentModel::editorsForOpenedDocuments()) {
                if (candidate->widget() == widget)
                    next = candidate;
            }
        }
        setCurrentEditor(next);
    }
}

bool EditorManager::closeDocuments(const QList<IDocument *> &documents,
                                   bool askAboutModifiedEditors)
{
    bool all = true;
    // The call stands left of && so that it runs even after a refusal. If the second of three
    // documents is kept, the first and third still close and the result is false.
    for (IDocument *document : documents)
        all = closeDocument(document, askAboutModifiedEditors) && all;
    return all;
}

bool EditorManager::closeAllDocuments(bool askAboutModifiedEditors)
{
    return closeDocuments(DocumentModel::openedDocuments(), askAboutModifiedEditors);
}

bool EditorManager::saveDocument(IDocument *document)
{
    if (!document)
        return false;
    EditorManager *manager = instance();
    // A failed save ends without saved(), so a slot cannot count on the two signals coming in
    // pairs.
    emit manager->aboutToSave(document);
    QString errorString;
    if (!document->save(&errorString)) {
        MessageManager::writeFlashing(
            tr("Could not save \"%1\": %2").arg(document->filePath().toUserOutput(), errorString));
        return false;
    }
    emit manager->saved(document);
    return true;
}

} // namespace Core
