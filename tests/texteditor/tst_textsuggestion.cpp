/*
 * Checks suggestions shown inline in a TextEditorWidget: how they are drawn, taken whole or in
 * pieces, typed through, and dropped. A test usually sets text and cursor with setText(), shows a
 * proposal with suggest(), and then sends real key or mouse events. The results are read in three
 * places that must agree: the document's text, which holds no part of the proposal until it is
 * accepted or typed; the preedit area of the cursor block's layout, where it is drawn; and
 * Host::remainingText(). Lines in positions count from 1 and columns from 0, while block numbers
 * count from 0.
 */
#include <texteditor/host/suggestiontext.h>
#include <texteditor/textdocument.h>
#include <texteditor/texteditor.h>
#include <texteditor/textsuggestion.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using namespace TextEditor;
using Utils::Text::Position;

namespace {

// A cursor place that can be written as {1, 5}: line from 1, column from 0. In "if (x) {" that is
// between the "x" and the ")".
struct Place
{
    int line;
    int column;
};

} // namespace

class tst_TextSuggestion : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a read-only state, a suggestion or a
    // swapped document never reaches the next one.
    void init()
    {
        m_editor = new TextEditorWidget;
        m_editor->resize(640, 360);
        m_editor->show();
        // Grabbing the viewport, cursorRect() and mouse clicks need a window that is really shown
        // and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    }

    // Deleting here rather than at the end of a test also covers a failed check, which returns
    // from the test function early.
    void cleanup() { delete m_editor; }

    void theSuggestionIsDrawnDimmedAtTheCursorAndTheRestOfTheLineStays()
    {
        setText("if (x) {\n}\n", {1, 5});
        // Taken before the suggestion is shown, so that the loop below can tell which pixels it
        // changed.
        const QImage before = m_editor->viewport()->grab().toImage();
        suggest(" > 0");

        QVERIFY(m_editor->suggestionVisible());
        // The proposal is only drawn: a copy or a save of the document would not contain it.
        QCOMPARE(m_editor->document()->toPlainText(), QString("if (x) {\n}\n"));
        const QTextLayout *layout = m_editor->document()->firstBlock().layout();
        QCOMPARE(layout->preeditAreaPosition(), 5);
        QCOMPARE(layout->preeditAreaText(), QString(" > 0"));
        const QList<QTextLayout::FormatRange> formats = layout->formats();
        // A single format range, over the 4 characters of " > 0" starting at column 5, so the
        // user's own text keeps its look.
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats.first().start, 5);
        QCOMPARE(formats.first().length, 4);
        const QColor dimmed = m_editor->palette().color(QPalette::PlaceholderText);
        QCOMPARE(formats.first().format.foreground().color(), dimmed);

        // Where the suggestion is drawn, nothing is as dark as the user's own text.
        const QImage after = m_editor->viewport()->grab().toImage();
        const QRect cursor = m_editor->cursorRect();
        const int ghostWidth = m_editor->fontMetrics().horizontalAdvance(" > 0");
        // The grabbed image is in device pixels while widget rectangles are in logical ones. At a
        // ratio of 2, a cursor at x 40 is at pixel 80.
        const qreal ratio = after.devicePixelRatio();
        int changed = 0;
        // 255 is the lightest grey, so the first changed pixel replaces it.
        int darkest = 255;
        for (int y = int(cursor.top() * ratio); y < int(cursor.bottom() * ratio); ++y) {
            // Starting 2 to the right leaves out the cursor line itself, and ending 1 early leaves
            // out the text pushed to the right.
            for (int x = int((cursor.left() + 2) * ratio);
                 x < int((cursor.left() + ghostWidth - 1) * ratio);
                 ++x) {
                // Pixels that did not change say nothing about the suggestion's colour.
                if (after.pixel(x, y) == before.pixel(x, y))
                    continue;
                ++changed;
                darkest = qMin(darkest, qGray(after.pixel(x, y)));
            }
        }
        // If nothing had been drawn, darkest would still be 255 and the next check would pass for
        // no reason.
        QVERIFY(changed > 0);
        QVERIFY2(
            darkest >= qGray(dimmed.rgb()) - 8,
            qPrintable(QString("darkest %1, dimmed %2").arg(darkest).arg(qGray(dimmed.rgb()))));
    }

    void theFurtherLinesOfASuggestionAreShownBelowTheCursorLine()
    {
        setText("int f()\n}\n", {1, 7});
        // A cursor on the "}" line, used to see how far the suggestion pushes the following text
        // down.
        const QTextCursor next(m_editor->document()->findBlockByNumber(1));
        const int nextTop = m_editor->cursorRect(next).top();
        const QTextBlock first = m_editor->document()->firstBlock();
        // One line as this machine's fonts lay it out (the font's own height need not be it).
        const qreal oneLine
            = m_editor->document()->documentLayout()->blockBoundingRect(first).height();
        // The proposal starts with a line end, so nothing is added beside "int f()" and two rows
        // follow it: "{" and the return line. That makes 3 rows in one block.
        suggest("\n{\n    return 0;");
        const QRectF firstRect = m_editor->document()->documentLayout()->blockBoundingRect(first);
        QCOMPARE(first.layout()->lineCount(), 3);
        // The 1 taken off allows for rounding, as heights are fractions and cursor rectangles are
        // whole pixels.
        QVERIFY(firstRect.height() >= 3 * oneLine - 1);
        QVERIFY(m_editor->cursorRect(next).top() >= nextTop + 2 * oneLine - 1);
    }

    // On the last line in view, the further lines of a suggestion would be below the edge:
    // the view scrolls so they show, while the cursor line stays in view.
    void aSuggestionOnTheLastVisibleLineScrollsIntoView()
    {
        // Far more lines than fit in a view 360 pixels high, so there is room to scroll.
        QString text;
        for (int i = 1; i <= 200; ++i)
            text += QString("line %1\n").arg(i);
        setText(text, {1, 0});
        const qreal lineHeight = m_editor->fontMetrics().lineSpacing();
        // Put the cursor on the last line that is wholly in view.
        QTextCursor cursor = m_editor->textCursor();
        // Step down as long as one more line would still fit below the cursor's line. The cursor
        // only probes here; the editor's own cursor is set afterwards.
        while (m_editor->cursorRect(cursor).bottom() + lineHeight < m_editor->viewport()->height())
            cursor.movePosition(QTextCursor::NextBlock);
        cursor.movePosition(QTextCursor::EndOfBlock);
        m_editor->setTextCursor(cursor);
        // Read after setTextCursor(), which may scroll by itself, so that only the suggestion's
        // scrolling is measured.
        const int scrolledBefore = m_editor->verticalScrollBar()->value();

        // Three rows below the cursor line, none of which fits in the view without scrolling.
        suggest("\n    one();\n    two();\n    three();");

        QVERIFY(m_editor->suggestionVisible());
        QVERIFY(m_editor->verticalScrollBar()->value() > scrolledBefore);
        // The suggestion's block ends where the next one begins.
        const QTextCursor next(m_editor->textCursor().block().next());
        const int shownBottom = m_editor->cursorRect(next).top();
        QVERIFY2(shownBottom <= m_editor->viewport()->height() + 1,
                 qPrintable(QString("bottom %1, view %2")
                                .arg(shownBottom)
                                .arg(m_editor->viewport()->height())));
        // Scrolling too far would show the whole suggestion but push the line it belongs to out at
        // the top.
        QVERIFY(m_editor->cursorRect().top() >= 0);
    }

    // A one-line suggestion moves nothing.
    void aOneLineSuggestionDoesNotScroll()
    {
        QString text;
        for (int i = 1; i <= 200; ++i)
            text += QString("line %1\n").arg(i);
        setText(text, {10, 3});
        const int before = m_editor->verticalScrollBar()->value();
        suggest(" more");
        QVERIFY(m_editor->suggestionVisible());
        QCOMPARE(m_editor->verticalScrollBar()->value(), before);
    }

    // The text is drawn in its document's font, also for a document opened later.
    void theEditorUsesTheSystemsFixedPitchFont()
    {
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        QCOMPARE(m_editor->document()->defaultFont().family(), fixed.family());
        // The default font belongs to the document and not to the widget, so a new document has to
        // be given it again.
        m_editor->setTextDocument(QSharedPointer<TextDocument>::create());
        QCOMPARE(m_editor->document()->defaultFont().family(), fixed.family());
        // QFontInfo tells which font was really found, whereas a QFont only tells what was asked
        // for.
        QCOMPARE(QFontInfo(m_editor->document()->defaultFont()).fixedPitch(),
                 QFontInfo(fixed).fixedPitch());
        // Every character takes the same width, as code is read.
        const QFontMetrics metrics(m_editor->document()->defaultFont());
        // A machine without a real fixed pitch font cannot meet this, so the widths are compared
        // only where there is one.
        if (QFontInfo(fixed).fixedPitch())
            QCOMPARE(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("MMMM"));
    }

    void acceptingPutsTheTextInAtTheCursorAndKeepsWhatFollows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("cursorAfter");

        // Column 5 plus the 5 characters of " = 0;" puts the cursor at 10, the end of the text.
        QTest::newRow("end of line") << "int x" << 1 << 5 << " = 0;"
                                     << "int x = 0;" << 10;
        QTest::newRow("middle of a line") << "if (x) {" << 1 << 5 << " > 0"
                                          << "if (x > 0) {" << 9;
        // The 6 characters of the proposal include its line end, which counts as one position: 2 +
        // 6 = 8, just before the ")".
        QTest::newRow("several lines in the middle") << "f();" << 1 << 2 << "a,\n  b"
                                                     << "f(a,\n  b);" << 8;
        // The cursor starts after the "b" at position 3, since "a" and its line end take two. Two
        // more characters make 5.
        QTest::newRow("second line") << "a\nb\nc" << 2 << 1 << "cd"
                                     << "a\nbcd\nc" << 5;
    }

    void acceptingPutsTheTextInAtTheCursorAndKeepsWhatFollows()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, proposal);
        QFETCH(QString, result);
        QFETCH(int, cursorAfter);
        setText(text, {line, column});
        suggest(proposal);
        // Made after the suggestion is in place, so that it counts only what Tab does.
        QSignalSpy changes(m_editor->textDocument(), &TextDocument::contentsChangedWithPosition);

        QTest::keyClick(m_editor, Qt::Key_Tab);

        QCOMPARE(m_editor->document()->toPlainText(), result);
        QCOMPARE(m_editor->textCursor().position(), cursorAfter);
        QVERIFY(!m_editor->suggestionVisible());
        // One change means that the text went in as one edit, also when it has several lines.
        QCOMPARE(changes.count(), 1);
        // What was drawn has to go when the real text comes in, or the proposal would appear
        // twice.
        QCOMPARE(m_editor->document()->firstBlock().layout()->preeditAreaText(), QString());
    }

    void aSuggestionWhoseRangeReachesPastTheCursorReplacesNothingAfterIt()
    {
        setText("if (x) {", {1, 5});
        // The range runs to column 9 although the line has only 8 characters, and the position is
        // 5. Accepting must still keep the ") {" after the cursor.
        TextSuggestion::Data data{{{1, 5}, {1, 9}}, {1, 5}, " > 0"};
        m_editor->insertSuggestion(
            std::make_unique<CyclicSuggestion>(QList{data}, m_editor->document()));
        QCOMPARE(m_editor->document()->firstBlock().layout()->preeditAreaText(), QString(" > 0"));
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QCOMPARE(m_editor->document()->toPlainText(), QString("if (x > 0) {"));
    }

    void wordAndLineAcceptsPutInOnePieceAndKeepTheRest_data()
    {
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("steps");     // the document after each press
        QTest::addColumn<QStringList>("remaining"); // what is shown after each press

        // Word and line accepts use the same key, and only the modifier differs: Control takes a
        // word, Alt takes a line.
        const int word = Qt::Key_Right;
        const int control = int(Qt::ControlModifier);
        const int alt = int(Qt::AltModifier);
        // A word accept takes the signs before a word along with it: "foo", then "(bar", then ")
        // baz". The ";" stays behind the cursor throughout.
        QTest::newRow("word by word")
            << "foo(bar) baz" << word << control
            << QStringList{"x = foo;", "x = foo(bar;", "x = foo(bar) baz;"}
            << QStringList{"(bar) baz", ") baz", ""};
        // Line ends and indentation also count as what comes before a word, so the second press
        // puts in "\n  bc" at once.
        QTest::newRow("word onto the next line")
            << "a\n  bc d" << word << control
            << QStringList{"x = a;", "x = a\n  bc;", "x = a\n  bc d;"}
            << QStringList{"\n  bc d", " d", ""};
        // A line accept takes the line end too, so the ";" moves to the new line and the rest
        // starts there without a leading line end.
        QTest::newRow("line by line")
            << "one\ntwo\nthree" << word << alt
            << QStringList{"x = one\n;", "x = one\ntwo\n;", "x = one\ntwo\nthree;"}
            << QStringList{"two\nthree", "three", ""};
        // With no line end left in the proposal, a line accept takes all of it and the suggestion
        // is gone.
        QTest::newRow("line accept of one line")
            << "one two" << word << alt << QStringList{"x = one two;"} << QStringList{""};
    }

    void wordAndLineAcceptsPutInOnePieceAndKeepTheRest()
    {
        QFETCH(QString, proposal);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, remaining);
        // Column 4 is just before the ";", which has to stay behind all that is put in.
        setText("x = ;", {1, 4});
        suggest(proposal);
        for (int step = 0; step < steps.size(); ++step) {
            QTest::keyClick(m_editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(m_editor->document()->toPlainText(), steps.at(step));
            // An empty entry in remaining means that the suggestion must be gone, not shown with
            // no text.
            QCOMPARE(m_editor->suggestionVisible(), !remaining.at(step).isEmpty());
            if (m_editor->suggestionVisible()) {
                QCOMPARE(TextEditor::Host::remainingText(*m_editor->currentSuggestion()),
                         remaining.at(step));
                // The suggestion keeps its own position and has to move it along with the cursor,
                // or the next press would cut the rest at the wrong place.
                QCOMPARE(m_editor->currentSuggestion()->currentPosition(),
                         m_editor->textCursor().position());
                // A block's layout breaks lines at a line separator, not at "\n", so turn them
                // back before comparing. The cursor's block is used because the rest moves down
                // once a line end is put in.
                QString shown = m_editor->textCursor().block().layout()->preeditAreaText();
                QCOMPARE(shown.replace(QChar::LineSeparator, '\n'), remaining.at(step));
            }
        }
        // Everything after the cursor stayed.
        QVERIFY(m_editor->document()->toPlainText().endsWith(';'));
    }

    void typingTheNextCharactersKeepsTheRest()
    {
        setText("x = ;", {1, 4});
        suggest("foo()");
        // Both characters match the proposal, so they count as taken from it and do not drop it.
        QTest::keyClicks(m_editor, "fo");
        QVERIFY(m_editor->suggestionVisible());
        QCOMPARE(TextEditor::Host::remainingText(*m_editor->currentSuggestion()), QString("o()"));
        QCOMPARE(m_editor->textCursor().block().layout()->preeditAreaText(), QString("o()"));
        // Column 4 plus the two typed characters: the rest is drawn after them.
        QCOMPARE(m_editor->textCursor().block().layout()->preeditAreaPosition(), 6);

        // Only "o()" may go in now. Putting in the whole proposal would give "fofoo()".
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QCOMPARE(m_editor->document()->toPlainText(), QString("x = foo();"));
    }

    void typingALineEndOfTheProposalMovesTheRestToTheNewLine()
    {
        setText("x = ;", {1, 4});
        suggest("a\nbc");
        QTest::keyClick(m_editor, Qt::Key_A);
        QTest::keyClick(m_editor, Qt::Key_Return);
        QVERIFY(m_editor->suggestionVisible());
        // Return splits the block, so the rest has to leave the old block's layout and appear in
        // that of the new one.
        QCOMPARE(m_editor->document()->firstBlock().layout()->preeditAreaText(), QString());
        QCOMPARE(m_editor->textCursor().block().layout()->preeditAreaText(), QString("bc"));
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QCOMPARE(m_editor->document()->toPlainText(), QString("x = a\nbc;"));
    }

    void typingTheWholeProposalLeavesNoSuggestion()
    {
        setText("", {1, 0});
        suggest("ab");
        QTest::keyClick(m_editor, Qt::Key_A);
        QVERIFY(m_editor->suggestionVisible()); // also in a document that was empty
        QTest::keyClick(m_editor, Qt::Key_B);
        // The last typed character leaves nothing to show, so the suggestion ends without being
        // accepted.
        QVERIFY(!m_editor->suggestionVisible());
        QCOMPARE(m_editor->document()->toPlainText(), QString("ab"));
    }

    void theSuggestionIsDropped_data()
    {
        // A plain word that the test turns into an event, as the rows need different kinds of
        // input.
        QTest::addColumn<QString>("action");
        QTest::newRow("escape") << "escape";
        QTest::newRow("cursor move") << "left";
        QTest::newRow("a character that does not match") << "type z";
        QTest::newRow("backspace") << "backspace";
        QTest::newRow("a click") << "click";
        QTest::newRow("an edit elsewhere") << "edit elsewhere";
    }

    void theSuggestionIsDropped()
    {
        QFETCH(QString, action);
        // Column 8 is just before the ";", with text on both sides and a second line for the edit
        // elsewhere.
        setText("int x = ;\nint y;", {1, 8});
        suggest("42");
        // The "z" is no match for the "4" that comes next, the click lands 30 pixels below the
        // cursor's line, and the last edit touches only the second line.
        if (action == "escape")
            QTest::keyClick(m_editor, Qt::Key_Escape);
        else if (action == "left")
            QTest::keyClick(m_editor, Qt::Key_Left);
        else if (action == "type z")
            QTest::keyClick(m_editor, Qt::Key_Z);
        else if (action == "backspace")
            QTest::keyClick(m_editor, Qt::Key_Backspace);
        else if (action == "click")
            QTest::mouseClick(m_editor->viewport(),
                              Qt::LeftButton,
                              {},
                              m_editor->cursorRect().center() + QPoint(0, 30));
        else if (action == "edit elsewhere")
            QTextCursor(m_editor->document()->lastBlock()).insertText("// ");

        QVERIFY(!m_editor->suggestionVisible());
        // Look at all blocks, as text left in the layout of any one of them would go on being
        // drawn.
        for (QTextBlock block = m_editor->document()->firstBlock(); block.isValid();
             block = block.next()) {
            QCOMPARE(block.layout()->preeditAreaText(), QString());
        }
        QVERIFY(!m_editor->document()->toPlainText().contains("42"));
    }

    void aDroppedSuggestionLeavesTheKeysTheirUsualMeaning()
    {
        setText("ab", {1, 0});
        suggest("x");
        QTest::keyClick(m_editor, Qt::Key_Escape);
        // With no suggestion to accept, Tab has to put in a tab character at the cursor, before
        // "ab".
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QCOMPARE(m_editor->document()->toPlainText(), QString("\tab"));
    }

    void noSuggestionIsShownWhereItCannotBeTaken_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only editor") << "read-only";
        QTest::newRow("another document") << "other document";
        QTest::newRow("a line that does not exist") << "no line";
        QTest::newRow("blocked") << "blocked";
        QTest::newRow("empty text") << "empty";
    }

    void noSuggestionIsShownWhereItCannotBeTaken()
    {
        QFETCH(QString, reason);
        // The cursor is at the end of "abc", where "def" could be shown if it were not for the
        // reason under test.
        setText("abc", {1, 3});
        QTextDocument other;
        QTextDocument *document = m_editor->document();
        TextSuggestion::Data data{{{1, 3}, {1, 3}}, {1, 3}, "def"};
        // Declared outside the branches, so that what blockSuggestions() returns lives through the
        // insert and the key press below.
        TextEditorWidget::SuggestionBlocker blocker;
        if (reason == "read-only")
            m_editor->setReadOnly(true);
        else if (reason == "other document")
            document = &other;
        else if (reason == "no line")
            data = {{{5, 0}, {5, 0}}, {5, 0}, "def"};
        else if (reason == "blocked")
            blocker = m_editor->blockSuggestions();
        else if (reason == "empty")
            data.text.clear();
        m_editor->insertSuggestion(std::make_unique<CyclicSuggestion>(QList{data}, document));
        QVERIFY(!m_editor->suggestionVisible());
        // Not being visible is not enough: Tab must not put in a suggestion that the editor holds
        // but does not show.
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QVERIFY(!m_editor->document()->toPlainText().contains("def"));
    }

    void typingThroughKeepsOnlyTheProposalsThatStillMatch()
    {
        setText("", {1, 0});
        const QList<TextSuggestion::Data> proposals{{{{1, 0}, {1, 0}}, {1, 0}, "apple"},
                                                    {{{1, 0}, {1, 0}}, {1, 0}, "banana"},
                                                    {{{1, 0}, {1, 0}}, {1, 0}, "apricot"}};
        // The last argument picks the proposal shown first, by its index from 0: "apricot".
        m_editor->insertSuggestion(
            std::make_unique<CyclicSuggestion>(proposals, m_editor->document(), 2));
        QTest::keyClicks(m_editor, "ap");
        auto cyclic = dynamic_cast<CyclicSuggestion *>(m_editor->currentSuggestion());
        QVERIFY(cyclic);
        // Typing "ap" rules out "banana" and leaves "apple" and "apricot".
        QCOMPARE(cyclic->suggestions().size(), 2);
        // The index has to follow the shown proposal when the list shrinks: the old value 2 would
        // be past the end of a list of two.
        QCOMPARE(cyclic->suggestions().at(cyclic->currentSuggestion()).text, QString("apricot"));
        QCOMPARE(TextEditor::Host::remainingText(*cyclic), QString("ricot"));
        // "app" no longer fits "apricot", so the editor has to go over to "apple", of which "le"
        // is left.
        QTest::keyClick(m_editor, Qt::Key_P);
        QCOMPARE(TextEditor::Host::remainingText(*m_editor->currentSuggestion()), QString("le"));
    }

    void aRemainderSuggestionOverTextAlreadyPutInShowsOnlyWhatIsLeft()
    {
        // A line accept that continues with a new suggestion whose range covers the characters
        // of the new line already put in, and whose position is after them.
        class LineByLine : public CyclicSuggestion
        {
        public:
            using CyclicSuggestion::CyclicSuggestion;
            bool applyLine(TextEditorWidget *widget) override
            {
                // A copy rather than a reference into the list, as insertSuggestion() below
                // replaces this object while the function runs.
                const Data data = suggestions().at(currentSuggestion());
                // For "a,\n  b c" the line end is at 2 and the last space at 6, so the piece is
                // "a,\n  b", 6 characters long.
                const int newline = int(data.text.indexOf('\n'));
                const int stop = int(data.text.lastIndexOf(' '));
                const QString piece = data.text.left(stop);
                QTextCursor cursor = widget->textCursor();
                cursor.insertText(piece);
                // The piece has one line end, so the cursor ends up one line further down, at
                // column 6 - 2 - 1 = 3, after "  b".
                const int line = data.range.begin.line + 1;
                const int column = int(piece.size()) - newline - 1;
                // The new text is "  b c", the whole second line, although its first three
                // characters are already in the document. The range covers them and the position
                // is after them.
                const Data rest{
                    {{line, 0}, {line, column}}, {line, column}, data.text.mid(newline + 1)};
                widget->insertSuggestion(
                    std::make_unique<LineByLine>(QList{rest}, widget->document()));
                return false;
            }
        };
        setText("f(x);", {1, 2});
        const TextSuggestion::Data data{{{1, 2}, {1, 2}}, {1, 2}, "a,\n  b c"};
        m_editor->insertSuggestion(std::make_unique<LineByLine>(QList{data}, m_editor->document()));
        QTest::keyClick(m_editor, Qt::Key_Right, Qt::AltModifier);

        QCOMPARE(m_editor->document()->toPlainText(), QString("f(a,\n  bx);"));
        QVERIFY(m_editor->suggestionVisible());
        // The three characters between the start of the range and the position must not be shown
        // again.
        QCOMPARE(TextEditor::Host::remainingText(*m_editor->currentSuggestion()), QString(" c"));
        QCOMPARE(m_editor->textCursor().block().layout()->preeditAreaText(), QString(" c"));
        QCOMPARE(m_editor->document()->firstBlock().layout()->preeditAreaText(), QString());
        // Accepting must not repeat them either: only " c" goes in, and the "x" that followed the
        // cursor still follows.
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QCOMPARE(m_editor->document()->toPlainText(), QString("f(a,\n  b cx);"));
        QVERIFY(!m_editor->suggestionVisible());
    }

    void replacingTheSuggestionFromItsOwnAcceptIsSafe()
    {
        // A partial accept may hand the editor a new suggestion for the rest while its own
        // code is still running.
        class Replacing : public CyclicSuggestion
        {
        public:
            using CyclicSuggestion::CyclicSuggestion;
            // Puts in "ab" and leaves "cd" to a new suggestion at column 2. The editor has to keep
            // this object alive until the function returns, since the return line still uses it.
            bool applyWord(TextEditorWidget *widget) override
            {
                QTextCursor cursor = widget->textCursor();
                cursor.insertText("ab");
                TextSuggestion::Data rest{{{1, 2}, {1, 2}}, {1, 2}, "cd"};
                widget->insertSuggestion(
                    std::make_unique<CyclicSuggestion>(QList{rest}, widget->document()));
                return suggestions().isEmpty(); // reads a member after being replaced
            }
        };
        setText("", {1, 0});
        TextSuggestion::Data data{{{1, 0}, {1, 0}}, {1, 0}, "abcd"};
        m_editor->insertSuggestion(std::make_unique<Replacing>(QList{data}, m_editor->document()));
        QTest::keyClick(m_editor, Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(m_editor->suggestionVisible());
        // The suggestion set during the call is the one that counts. Clean-up after a word accept
        // must not remove it.
        QCOMPARE(TextEditor::Host::remainingText(*m_editor->currentSuggestion()), QString("cd"));
        QTest::keyClick(m_editor, Qt::Key_Tab);
        QCOMPARE(m_editor->document()->toPlainText(), QString("abcd"));
    }

private:
    // The order matters: setting the text moves the cursor to the start, and the place can only be
    // turned into a cursor once its line exists.
    void setText(const QString &text, Place cursorAt)
    {
        m_editor->setPlainText(text);
        m_editor->setTextCursor(
            Position{cursorAt.line, cursorAt.column}.toTextCursor(m_editor->document()));
    }

    // Proposes text at the cursor's place, so setText() has to come first. The range is empty,
    // with both ends at the cursor, which means that accepting replaces nothing. The editor takes
    // ownership of the suggestion.
    void suggest(const QString &text)
    {
        const Position at = Position::fromCursor(m_editor->textCursor());
        TextSuggestion::Data data{{at, at}, at, text};
        m_editor->insertSuggestion(
            std::make_unique<CyclicSuggestion>(QList{data}, m_editor->document()));
    }

    // Has no parent widget, so cleanup() owns it. It is valid only between init() and cleanup().
    TextEditorWidget *m_editor = nullptr;
};

// Creates the application object first, which the editor's fonts, palette and window depend on.
QTEST_MAIN(tst_TextSuggestion)

#include "tst_textsuggestion.moc"
