// The suggestion's own display and its word and line accepts, in a real editor widget.

#include "completion/llmsuggestion.h"

#include <texteditor/texteditor.h>

#include <QTextBlock>
#include <QtTest>

using Tesselo::LLMSuggestion;
using TextEditor::TextEditorWidget;
using TextEditor::TextSuggestion;

namespace {

// A proposal at (line, column), both from 0 as the protocol counts them; the range is empty.
TextSuggestion::Data proposalAt(int line, int column, const QString &text)
{
    // Editor text positions count lines from 1 and columns from 0, so only the line is shifted:
    // (0, 4) becomes {1, 4}.
    TextSuggestion::Data data;
    data.range.begin = {line + 1, column};
    data.range.end = {line + 1, column};
    data.position = {line + 1, column};
    data.text = text;
    return data;
}

} // namespace

class tst_LLMSuggestion : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each run gets a new widget, so no suggestion or text is left from the row before. It has
        // to be on screen before the test types into it.
        m_editor = std::make_unique<TextEditorWidget>();
        m_editor->resize(600, 300);
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    }

    void cleanup() { m_editor.reset(); }

    void theShownLineHasTheProposalAtTheCursorAndKeepsWhatFollows_data()
    {
        QTest::addColumn<int>("endColumn");
        // The line "if (x) {" is eight characters long and the cursor is at column 5, so 9 lies
        // past the line's end and 400 past the whole document.
        QTest::newRow("empty range") << 5;
        QTest::newRow("a range end past the cursor takes nothing after it") << 9;
        QTest::newRow("a range end past the document's end") << 400;
    }

    void theShownLineHasTheProposalAtTheCursorAndKeepsWhatFollows()
    {
        QFETCH(int, endColumn);
        setText("if (x) {\n}", 0, 5);
        TextSuggestion::Data data = proposalAt(0, 5, " > 0");
        // Only the range end varies while the expected text stays the same: the display must go by
        // the cursor and not by the range. "if (x" plus " > 0" plus ") {" gives the expected line,
        // and the document's second line is not part of it.
        data.range.end = {1, endColumn};
        LLMSuggestion suggestion({data}, m_editor->document(), 0);
        QCOMPARE(suggestion.replacementDocument()->toPlainText(), QString("if (x > 0) {"));
    }

    void partialAccepts_data()
    {
        QTest::addColumn<QString>("proposal");
        // Typed by hand before the accept. `text` is everything inserted in the end, typed
        // characters included.
        QTest::addColumn<QString>("typedFirst");
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("remainder"); // the new suggestion's whole text; empty: none
        QTest::addColumn<int>("remainderColumn");

        const int word = LLMSuggestion::Word;
        const int line = LLMSuggestion::Line;
        QTest::newRow("a word of one line") << "alpha beta"
                                            << "" << word << "alpha"
                                            << "" << 0;
        QTest::newRow("a line of two: the rest starts the next line") << "first\nsecond"
                                                                      << "" << line << "first\n"
                                                                      << "second" << 0;
        QTest::newRow("a line after two characters typed by hand") << "first\nsecond"
                                                                   << "fi" << line << "first\n"
                                                                   << "second" << 0;
        // The word accept takes the line break and the indentation along with "foo". The new
        // suggestion then holds the whole line "  foo bar", and column 5 is where the inserted "
        // foo" ends.
        QTest::newRow("a word that starts on the next line") << "x\n  foo bar"
                                                             << "x" << word << "x\n  foo"
                                                             << "  foo bar" << 5;
        QTest::newRow("a line of one line: all of it") << "alpha beta"
                                                       << "" << line << "alpha beta"
                                                       << "" << 0;
    }

    void partialAccepts()
    {
        QFETCH(QString, proposal);
        QFETCH(QString, typedFirst);
        QFETCH(int, part);
        QFETCH(QString, text);
        QFETCH(QString, remainder);
        QFETCH(int, remainderColumn);

        // Text after the cursor, which must end up behind the inserted part: accepting "first\n"
        // leaves "// after" at the start of the second line.
        const QString after = "// after";
        setText("    " + after + "\nnext", 0, 4);
        m_editor->insertSuggestion(std::make_unique<LLMSuggestion>(
            QList<TextSuggestion::Data>{proposalAt(0, 4, proposal)}, m_editor->document(), 0));
        QVERIFY(m_editor->suggestionVisible());
        // Real key events, so the typed text passes through the editor's own handling; as it
        // matches the proposal, the suggestion has to stay visible.
        QTest::keyClicks(m_editor.get(), typedFirst);
        QVERIFY(m_editor->suggestionVisible());

        auto suggestion = static_cast<LLMSuggestion *>(m_editor->currentSuggestion());
        // Accepting may put a new suggestion in place of this one, so the old pointer is only
        // compared afterwards and not dereferenced.
        const bool done
            = suggestion->applyPart(LLMSuggestion::SuggestionPart(part), m_editor.get());
        // A false result means that part of the proposal is left, so some suggestion still has to
        // be there.
        if (!done && !m_editor->currentSuggestion())
            QFAIL("the suggestion went away");
        QCOMPARE(m_editor->toPlainText(), "    " + text + after + "\nnext");
        if (remainder.isEmpty())
            return;
        auto rest = static_cast<LLMSuggestion *>(m_editor->currentSuggestion());
        QVERIFY(rest != suggestion);
        const TextSuggestion::Data data = rest->suggestions().value(0);
        const int nextLine = m_editor->textCursor().blockNumber() + 1;
        QCOMPARE(data.text, remainder);
        QCOMPARE(data.range.begin, (Utils::Text::Position{nextLine, 0}));
        // The range covers what is already in the document from the new line's start, 0 to 5 for "
        // foo", while the suggestion's text is the full line.
        QCOMPARE(data.range.end, (Utils::Text::Position{nextLine, remainderColumn}));
        QCOMPARE(data.position, (Utils::Text::Position{nextLine, remainderColumn}));
    }

private:
    // Line and column count from 0. The column is added to the start of the block, so it has to
    // lie within that line or the cursor ends up on a later one.
    void setText(const QString &text, int line, int column)
    {
        m_editor->setPlainText(text);
        QTextCursor cursor(m_editor->document()->findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column);
        m_editor->setTextCursor(cursor);
    }

    std::unique_ptr<TextEditorWidget> m_editor;
};

QTEST_MAIN(tst_LLMSuggestion)

#include "tst_llmsuggestion.moc"
