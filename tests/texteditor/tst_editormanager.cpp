/*
 * Drives EditorManager against real files in a temporary directory and checks what a user and
 * other code would see of it: the current editor, the open documents, the tabs, the signals, the
 * messages and the bytes on disk. A test function usually writes a file with write(), opens it,
 * acts on the document or widget, and looks at the result, with read() for the disk. EditorManager
 * is reached through static calls, so open documents would carry over from one test to the next.
 * cleanup() therefore closes them all after each test function and data row.
 */
#include <coreplugin/editormanager/documentmodel.h>
#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/messagemanager.h>
#include <texteditor/textdocument.h>
#include <texteditor/texteditor.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include "../support/filesizelimit.h"

#include <cerrno>
#include <cstring>

using namespace TextEditor;
using Core::EditorManager;
using Utils::FilePath;

class tst_EditorManager : public QObject
{
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip the test functions, which could not write their files
    // anyway.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // QSignalSpy keeps signal arguments as QVariant, so these pointer types must be known to
        // the meta-type system before a spy records them.
        qRegisterMetaType<Core::IDocument *>();
        qRegisterMetaType<Core::IEditor *>();
    }

    void cleanup()
    {
        // The cancel row of the closing test leaves a modified document open, and at this point
        // nobody would answer a message box.
        EditorManager::closeAllDocuments(false);
        // Objects given to deleteLater() go only when their event is delivered, so deliver it now
        // rather than in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void openingAFileMakesItsEditorCurrentAndItsDocumentFindable()
    {
        const FilePath path = write("main.cpp", "int main() {}\n");
        QSignalSpy opened(EditorManager::instance(), &EditorManager::documentOpened);
        QSignalSpy current(EditorManager::instance(), &EditorManager::currentEditorChanged);

        Core::IEditor *editor = EditorManager::openEditor(path);
        QVERIFY(editor);
        QCOMPARE(opened.count(), 1);
        // Exactly one change: a second signal, for example for a passing state with no editor,
        // would fail here.
        QCOMPARE(current.count(), 1);
        QCOMPARE(EditorManager::currentEditor(), editor);
        QCOMPARE(BaseTextEditor::currentTextEditor(), editor);
        QCOMPARE(TextEditorWidget::currentTextEditorWidget(), TextEditorWidget::fromEditor(editor));
        TextDocument *document = TextDocument::textDocumentForFilePath(path);
        QVERIFY(document);
        QCOMPARE(document, editor->document());
        QCOMPARE(document->filePath(), path);
        QCOMPARE(document->mimeType(), QString("text/x-c++src"));
        QCOMPARE(document->plainText(), QString("int main() {}\n"));
        QVERIFY(!document->isModified());
        // Comparing the whole list also shows that no document of an earlier test is still open.
        QCOMPARE(Core::DocumentModel::openedDocuments(), QList<Core::IDocument *>{document});
        QCOMPARE(Core::Host::editorArea()->count(), 1);

        // Opening it again only brings its editor forward.
        QCOMPARE(EditorManager::openEditor(path), editor);
        // The spy still holds the signal of the first opening, so a count of 1 means that the
        // second call sent none.
        QCOMPARE(opened.count(), 1);
    }

    void closingADocumentReportsItAndForgetsIt()
    {
        // Two documents are needed: when the second closes, the first has to become current again.
        Core::IEditor *first = EditorManager::openEditor(write("a.txt", "a"));
        Core::IEditor *second = EditorManager::openEditor(write("b.txt", "b"));
        QCOMPARE(EditorManager::currentEditor(), second);
        Core::IDocument *document = second->document();
        // Take the path before closing, as the document should not be used afterwards.
        const FilePath path = document->filePath();
        QSignalSpy closed(EditorManager::instance(), &EditorManager::documentClosed);
        // A QPointer turns null when its object is destroyed, which shows whether the editor is
        // really deleted and not just hidden.
        QPointer<Core::IEditor> guard = second;

        QVERIFY(EditorManager::closeDocument(document, false));
        QCOMPARE(closed.count(), 1);
        // Only the pointer values are compared, so this holds whether or not the document still
        // exists.
        QCOMPARE(closed.first().first().value<Core::IDocument *>(), document);
        QVERIFY(!TextDocument::textDocumentForFilePath(path));
        QCOMPARE(EditorManager::currentEditor(), first);
        QCOMPARE(Core::Host::editorArea()->count(), 1);
        // The editor may be deleted through the event loop, which does not run by itself in a test
        // function. Without this, the guard could still be set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    void aFileThatCannotBeOpenedIsReportedAndOpensNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        // Empty contents tell the test not to create the file at all.
        QTest::newRow("missing file") << "missing.cpp" << QByteArray();
        // The length is given because the contents have zero bytes in them. Without it the array
        // would end before the first one, after 8 of the 16 bytes.
        QTest::newRow("binary file")
            << "image.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    }

    void aFileThatCannotBeOpenedIsReportedAndOpensNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        const FilePath path = contents.isEmpty() ? FilePath::fromString(m_dir.filePath(name))
                                                 : write(name, contents);
        QSignalSpy written(Core::MessageManager::instance(),
                           &Core::MessageManager::messagesWritten);
        QVERIFY(!EditorManager::openEditor(path));
        QCOMPARE(written.count(), 1);
        // The signal's first argument is a list of messages, hence the two steps to reach the
        // first text.
        QVERIFY(written.first().first().toStringList().first().startsWith("Could not open"));
        QVERIFY(Core::DocumentModel::openedDocuments().isEmpty());
    }

    void editsMarkTheDocumentModifiedAndSavingWritesTheFile()
    {
        const FilePath path = write("saved.cpp", "a\r\nb\r\n");
        Core::IEditor *editor = EditorManager::openEditor(path);
        auto document = qobject_cast<TextDocument *>(editor->document());
        // The document holds plain line feeds whatever the file has, so positions count one
        // character per line end.
        QCOMPARE(document->plainText(), QString("a\nb\n"));
        QSignalSpy changes(document, &TextDocument::contentsChangedWithPosition);

        QTextCursor cursor(document->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("c");
        QCOMPARE(changes.count(), 1);
        // Position, characters removed, characters added: "a\nb\n" has 4 characters, so the "c"
        // goes in at 4, with nothing removed.
        QCOMPARE(changes.first(), QList<QVariant>({4, 0, 1}));
        QVERIFY(document->isModified());
        QVERIFY(Core::Host::editorArea()->tabText(0).endsWith('*'));

        QVERIFY(EditorManager::saveDocument(document));
        QVERIFY(!document->isModified());
        QCOMPARE(read(path), QByteArray("a\r\nb\r\nc")); // the file's line ends kept
    }

    // The disk fills up while the file is saved: the old file stays as it was, and the message
    // gives the system's reason. The text is far smaller than Qt's write buffer, so nothing
    // fails before the last flush.
    void aSaveOntoAFullDiskKeepsTheFileAndSaysWhy()
    {
#ifdef Q_OS_UNIX
        // With the "b" the text is 101 characters long, well over the limit of 32 set for the
        // save. The file itself is written outside the limit.
        const QByteArray before(100, 'a');
        const FilePath path = write("full.cpp", before);
        Core::IEditor *editor = EditorManager::openEditor(path);
        auto document = qobject_cast<TextDocument *>(editor->document());
        QTextCursor(document->document()).insertText("b");
        QSignalSpy written(Core::MessageManager::instance(),
                           &Core::MessageManager::messagesWritten);

        const bool saved = TestSupport::withFileSizeLimit(
            32, [document] { return EditorManager::saveDocument(document); });
        QVERIFY(!saved);
        QCOMPARE(read(path), before);
        // The document has to stay modified, or closing it would drop the edit without a question.
        QVERIFY(document->isModified());
        QCOMPARE(written.count(), 1);
        const QString message = written.first().first().toStringList().first();
        // EFBIG is the error a write gets when it goes past the process's file size limit.
        QVERIFY2(message.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(message));
        // The wildcard also finds a temporary file that a failed save left next to the real one.
        QCOMPARE(QDir(m_dir.path()).entryList({"full.cpp*"}, QDir::Files), QStringList{"full.cpp"});
#else
        QSKIP("needs a file size limit");
#endif
    }

    void aFileThatIsNotUtf8IsOpenedReadOnlyAndNeverOverwritten()
    {
        // In UTF-8 the byte e9 has to be followed by two continuation bytes. Here a line feed
        // follows, so decoding fails.
        const QByteArray latin1("caf\xe9\n");
        const FilePath path = write("latin1.txt", latin1);
        Core::IEditor *editor = EditorManager::openEditor(path);
        QVERIFY(editor);
        QVERIFY(TextEditorWidget::fromEditor(editor)->isReadOnly());
        auto document = qobject_cast<TextDocument *>(editor->document());
        // An edit through a cursor on the document goes round the widget's read-only state, so
        // only saveDocument() is left to protect the file.
        QTextCursor(document->document()).insertText("x");
        QVERIFY(!EditorManager::saveDocument(document));
        QCOMPARE(read(path), latin1);
    }

    void anEditorMadeReadOnlyStaysSoWhenItsDocumentChanges()
    {
        Core::IEditor *editor = EditorManager::openEditor(write("kept.txt", "a"));
        TextEditorWidget *widget = TextEditorWidget::fromEditor(editor);
        widget->setReadOnly(true);
        auto document = qobject_cast<TextDocument *>(editor->document());
        QTextCursor(document->document()).insertText("b");
        // Both the edit and the save change the document's state, and neither may reset what the
        // caller set on the widget.
        QVERIFY(EditorManager::saveDocument(document));
        QVERIFY(widget->isReadOnly());
    }

    // The "x" goes in before the "a" of the file, so "xa" on disk means saved and "a" means left
    // alone.
    void closingAModifiedDocumentAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("save") << int(QMessageBox::Save) << true << QByteArray("xa");
        QTest::newRow("discard") << int(QMessageBox::Discard) << true << QByteArray("a");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << QByteArray("a");
    }

    void closingAModifiedDocumentAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QByteArray, file);
        const FilePath path = write("asked.txt", "a");
        Core::IDocument *document = EditorManager::openEditor(path)->document();
        QTextCursor(qobject_cast<TextDocument *>(document)->document()).insertText("x");
        bool asked = false;
        // closeDocument() blocks while its message box is open, so the answer is queued first and
        // runs inside the box's own event loop. The captured locals are still alive then.
        QTimer::singleShot(0, this, [&] {
            auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            asked = box != nullptr;
            if (box)
                box->button(QMessageBox::StandardButton(answer))->click();
        });
        QCOMPARE(EditorManager::closeDocument(document), closed);
        // Without this the discard row would also pass if the document closed with no question.
        QVERIFY(asked);
        QCOMPARE(TextDocument::textDocumentForFilePath(path) == nullptr, closed);
        QCOMPARE(read(path), file);
    }

    void severalCursorsTypeTogetherAndEscapeGoesBackToOne()
    {
        auto editor = EditorManager::openEditor(write("cursors.txt", "one\ntwo\nthree"));
        TextEditorWidget *widget = TextEditorWidget::fromEditor(editor);
        QTabWidget *area = Core::Host::editorArea();
        area->resize(400, 300);
        // The clicks below are aimed with cursorRect(), which needs a widget that is laid out and
        // shown.
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area));
        QTextCursor start(widget->document());
        widget->setTextCursor(start);
        QVERIFY(!widget->multiTextCursor().hasMultipleCursors());

        // Block numbers start at 0, so these are "two" and "three". The first cursor stays on
        // "one", which makes three.
        for (int line : {1, 2}) {
            const QTextCursor lineStart(widget->document()->findBlockByNumber(line));
            QTest::mouseClick(widget->viewport(),
                              Qt::LeftButton,
                              Qt::AltModifier,
                              widget->cursorRect(lineStart).center());
        }
        QCOMPARE(widget->multiTextCursor().cursorCount(), 3);
        QVERIFY(widget->multiTextCursor().hasMultipleCursors());

        QSignalSpy changes(widget->textDocument(), &TextDocument::contentsChangedWithPosition);
        QTest::keyClick(widget, Qt::Key_Greater);
        QCOMPARE(widget->document()->toPlainText(), QString(">one\n>two\n>three"));
        QCOMPARE(changes.count(), 1); // one edit for all cursors
        QTest::keyClick(widget, Qt::Key_Backspace);
        QCOMPARE(widget->document()->toPlainText(), QString("one\ntwo\nthree"));

        QTest::keyClick(widget, Qt::Key_Escape);
        // The "-" typed next shows which cursor is left: the one added last, on the third line.
        QVERIFY(!widget->multiTextCursor().hasMultipleCursors());
        QTest::keyClick(widget, Qt::Key_Minus);
        QCOMPARE(widget->document()->toPlainText(), QString("one\ntwo\n-three"));
    }

private:
    // Writes the bytes as they are, without text mode, so "\r\n" reaches the disk unchanged. The
    // QFile closes on return, and the contents are on disk before the caller opens the path.
    FilePath write(const QString &name, const QByteArray &contents)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
        return FilePath::fromString(file.fileName());
    }

    // Also without text mode, so line ends compare exactly. A file that cannot be opened reads as
    // empty.
    static QByteArray read(const FilePath &path)
    {
        QFile file(path.toString());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Shared by all tests and removed with the test object. A name used again, as in the rows that
    // write "asked.txt", overwrites the earlier file.
    QTemporaryDir m_dir;
};

// Creates the application object before the test object, as the widgets need one.
QTEST_MAIN(tst_EditorManager)

#include "tst_editormanager.moc"
