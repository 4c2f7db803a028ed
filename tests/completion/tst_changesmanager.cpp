/*
 * Checks the manager that remembers recently edited lines and offers them to other documents.
 * Edits reach it through a change signal connected in trackedDocument, or through direct
 * recordChange calls, and recentChangesText reads the result back for a given document. The
 * manager is one shared instance, so lines from earlier tests are still in it. A test that
 * compares exact lines therefore creates an unedited observer, stores its text as a snapshot,
 * makes the edits and compares what was added after the snapshot.
 */
#include "completion/changesmanager.h"
#include "settings/codecompletionsettings.h"

#include <texteditor/textdocument.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>
#include <new>

using Tesselo::ChangesManager;
using TextEditor::TextDocument;

namespace {

// A document wired to the manager as the completion client wires an edited document.
std::unique_ptr<TextDocument> trackedDocument(const QString &fileName, int lines = 6)
{
    auto document = std::make_unique<TextDocument>();
    document->setFilePath(Utils::FilePath::fromString("/project/" + fileName));
    QStringList text;
    for (int line = 0; line < lines; ++line)
        text << QStringLiteral("%1 line %2").arg(fileName).arg(line);
    document->setPlainText(text.join('\n'));
    // Connected after setPlainText, so filling the document is not recorded as a change. The
    // document is also the context object, which ends the connection with it and keeps the raw
    // pointer in the lambda valid.
    QObject::connect(
        document.get(),
        &TextDocument::contentsChangedWithPosition,
        document.get(),
        [doc = document.get()](int position, int removed, int added) {
            // The cache size is read again at each change, so a test can lower it while the
            // document is in use.
            ChangesManager::instance().recordChange(
                doc,
                position,
                removed,
                added,
                int(Tesselo::Settings::codeCompletionSettings().ccMaxChangesCacheSize()));
        });
    return document;
}

// Inserts one character at a time, so "abc" makes three separate edits, as real typing does.
void typeAtEndOfLine(TextDocument *document, int line, const QString &text)
{
    QTextCursor cursor(document->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    for (const QChar character : text)
        cursor.insertText(QString(character));
}

} // namespace

class tst_ChangesManager : public QObject
{
    Q_OBJECT

    // Documents of earlier tests keep their lines for the life of the process, and are shown
    // before those of documents made later.
    QString newLinesFor(TextDocument *observer, const QString &before)
    {
        const QString text = ChangesManager::instance().recentChangesText(observer);
        // If the snapshot is no longer a prefix, the marked text cannot equal an expected value,
        // and the failure message shows what the manager returned.
        if (!text.startsWith(before))
            return QStringLiteral("<earlier lines changed: %1>").arg(text);
        return text.mid(before.size());
    }

private slots:
    // Runs before each test function and data row, which undoes the size of 2 that some of them
    // set.
    void init() { Tesselo::Settings::codeCompletionSettings().ccMaxChangesCacheSize.setValue(10); }

    void recentLinesOfADocumentAreKeptInOrder_data()
    {
        QTest::addColumn<int>("cacheSize");
        QTest::addColumn<QList<int>>("editedLines");
        QTest::addColumn<QString>("expected");

        QTest::newRow("typing on one line keeps one entry with the line's latest text")
            << 10 << QList<int>{1, 1, 1} << "a line 1xxx\n";
        QTest::newRow("the oldest line goes beyond the cache size")
            << 2 << QList<int>{1, 2, 3} << "a line 2x\na line 3x\n";
        QTest::newRow("a line edited again keeps its place and takes the new text")
            << 10 << QList<int>{1, 2, 1} << "a line 1xx\na line 2x\n";
        QTest::newRow("lines in recording order, not line order")
            << 10 << QList<int>{4, 0, 2} << "a line 4x\na line 0x\na line 2x\n";
    }

    void recentLinesOfADocumentAreKeptInOrder()
    {
        QFETCH(int, cacheSize);
        QFETCH(QList<int>, editedLines);
        QFETCH(QString, expected);

        Tesselo::Settings::codeCompletionSettings().ccMaxChangesCacheSize.setValue(cacheSize);
        // The limit counts per document: even with a size of 2, lines of earlier documents must
        // survive, or the snapshot would stop being a prefix.
        const auto observer = trackedDocument("observer.cpp");
        const QString before = ChangesManager::instance().recentChangesText(observer.get());
        const auto edited = trackedDocument("a");
        for (int line : editedLines)
            typeAtEndOfLine(edited.get(), line, "x");

        QCOMPARE(newLinesFor(observer.get(), before), expected);
    }

    void aDocumentIsNeverShownItsOwnChanges()
    {
        const auto first = trackedDocument("first.cpp");
        const QString before = ChangesManager::instance().recentChangesText(first.get());
        typeAtEndOfLine(first.get(), 2, "abc");
        QCOMPARE(ChangesManager::instance().recentChangesText(first.get()), before);

        // The unchanged text above could also mean that nothing was recorded. A second document
        // proves that the line was stored and is hidden only from its own document.
        const auto second = trackedDocument("second.cpp");
        QVERIFY(ChangesManager::instance()
                    .recentChangesText(second.get())
                    .endsWith("first.cpp line 2abc\n"));
    }

    void linesKeepTheirIndentationAndNoFileName()
    {
        const auto observer = trackedDocument("observer.cpp");
        const QString before = ChangesManager::instance().recentChangesText(observer.get());
        const auto edited = trackedDocument("indented.cpp");
        // The cursor starts at the beginning of the block, so the four blanks become indentation.
        QTextCursor cursor(edited->document()->findBlockByNumber(3));
        cursor.insertText("    ");
        QCOMPARE(newLinesFor(observer.get(), before), "    indented.cpp line 3\n");
    }

    void aLowerCacheSizeShortensTheListOneEntryPerAppend()
    {
        const auto observer = trackedDocument("observer.cpp");
        const QString before = ChangesManager::instance().recentChangesText(observer.get());
        const auto edited = trackedDocument("b", 8);
        for (int line : {0, 1, 2, 3})
            typeAtEndOfLine(edited.get(), line, "x");

        Tesselo::Settings::codeCompletionSettings().ccMaxChangesCacheSize.setValue(2);
        typeAtEndOfLine(edited.get(), 4, "x");
        QCOMPARE(newLinesFor(observer.get(), before),
                 "b line 1x\nb line 2x\nb line 3x\nb line 4x\n");
        typeAtEndOfLine(edited.get(), 5, "x");
        QCOMPARE(newLinesFor(observer.get(), before),
                 "b line 2x\nb line 3x\nb line 4x\nb line 5x\n");
    }

    // A new document may be built where a closed one was; it must start with no lines of its
    // own, and the closed one's lines stay visible to every other document, the new one too.
    void aNewDocumentAtAClosedOnesAddressStartsAfresh()
    {
        const auto observer = trackedDocument("observer.cpp");
        const QString before = ChangesManager::instance().recentChangesText(observer.get());

        // Placement new in one buffer guarantees that both documents have the same address, which
        // heap allocation would leave to chance. The destructors must then be called by hand.
        alignas(TextDocument) unsigned char storage[sizeof(TextDocument)];
        auto *closed = new (storage) TextDocument;
        closed->setPlainText("closed line");
        ChangesManager::instance().recordChange(closed, 0, 0, 1, 10);
        closed->~TextDocument();

        auto *reused = new (storage) TextDocument;
        reused->setPlainText("first\nsecond");
        // "closed line\n" is 12 characters long. The new document sees it before recording
        // anything itself.
        QCOMPARE(ChangesManager::instance().recentChangesText(reused).right(12), "closed line\n");
        // "second" starts at position 6, after "first" and the line break, so position 7 lies in
        // the second line.
        ChangesManager::instance().recordChange(reused, 7, 0, 1, 10);

        QCOMPARE(newLinesFor(observer.get(), before), "closed line\nsecond\n");
        QVERIFY(!ChangesManager::instance().recentChangesText(reused).contains("second"));
        QVERIFY(ChangesManager::instance().recentChangesText(reused).endsWith("closed line\n"));
        reused->~TextDocument();
    }

    void anEditOutsideTheDocumentIsIgnored()
    {
        const auto observer = trackedDocument("observer.cpp");
        const QString before = ChangesManager::instance().recentChangesText(observer.get());
        const auto edited = trackedDocument("c");
        // A position past the end, a negative position and a null document must each leave the
        // list as it was.
        ChangesManager::instance().recordChange(edited.get(), 100000, 0, 1, 10);
        ChangesManager::instance().recordChange(edited.get(), -5, 0, 1, 10);
        ChangesManager::instance().recordChange(nullptr, 0, 0, 1, 10);
        QCOMPARE(newLinesFor(observer.get(), before), QString());
    }
};

QTEST_MAIN(tst_ChangesManager)
#include "tst_changesmanager.moc"
