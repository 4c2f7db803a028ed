#include <utils/stringutils.h>
#include <utils/textutils.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using Utils::Text::Position;

class tst_TextUtils : public QObject
{
    Q_OBJECT

private slots:
    void positionsCountLinesFromOneAndLimitColumnsToTheLine_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("offset");

        // The document is "ab\ncde\n\nf": lines start at 0, 3, 7 and 8.
        QTest::newRow("start") << 1 << 0 << 0;
        QTest::newRow("end of the first line") << 1 << 2 << 2;
        // Column 9 is cut to the line's length of 2, so the offset is 0 + 2 and does not run into
        // the second line.
        QTest::newRow("past the first line's end") << 1 << 9 << 2;
        QTest::newRow("second line") << 2 << 1 << 4;
        QTest::newRow("empty line") << 3 << 0 << 7;
        QTest::newRow("past an empty line's end") << 3 << 4 << 7;
        QTest::newRow("last line") << 4 << 1 << 9;
        QTest::newRow("line after the last") << 5 << 0 << -1;
        QTest::newRow("line zero") << 0 << 0 << -1;
        // A column that is too large is cut, but a negative one makes the whole position fail.
        QTest::newRow("negative column") << 2 << -1 << -1;
    }

    void positionsCountLinesFromOneAndLimitColumnsToTheLine()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(int, offset);
        QTextDocument document("ab\ncde\n\nf");
        const Position position{line, column};
        QCOMPARE(position.toPositionInDocument(&document), offset);
        const QTextCursor cursor = position.toTextCursor(&document);
        QCOMPARE(cursor.isNull(), offset < 0);
        if (offset >= 0)
            QCOMPARE(cursor.position(), offset);
    }

    void offsetsAndCursorsGiveTheirPosition_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");

        QTest::newRow("start") << 0 << 1 << 0;
        QTest::newRow("line end") << 2 << 1 << 2;
        QTest::newRow("second line start") << 3 << 2 << 0;
        QTest::newRow("document end") << 9 << 4 << 1;
        // The document has 9 characters, so 9 is still the place after the last one and 10 is
        // outside.
        QTest::newRow("past the end") << 10 << 0 << -1;
        QTest::newRow("negative") << -1 << 0 << -1;
    }

    void offsetsAndCursorsGiveTheirPosition()
    {
        QFETCH(int, offset);
        QFETCH(int, line);
        QFETCH(int, column);
        QTextDocument document("ab\ncde\n\nf");
        const Position position = Position::fromPositionInDocument(&document, offset);
        QCOMPARE(position, (Position{line, column}));
        QCOMPARE(position.isValid(), line > 0);
        if (position.isValid()) {
            QTextCursor cursor(&document);
            cursor.setPosition(offset);
            QCOMPARE(Position::fromCursor(cursor), position);
            QCOMPARE(position.toPositionInDocument(&document), offset);
        }
    }

    void aRangeSelectsFromBeginToEndAndMeasuresText()
    {
        QTextDocument document("ab\ncde");
        // The begin is offset 0 + 1, after "a", and the end is 3 + 2 = 5, after "cd".
        const Utils::Text::Range range{{1, 1}, {2, 2}};
        const QTextCursor cursor = range.toTextCursor(&document);
        QCOMPARE(cursor.selectionStart(), 1);
        QCOMPARE(cursor.selectionEnd(), 5);
        // The text is taken to start at the range's begin: "b" and the line break make 2, two
        // columns of the next line make 4, and "XYZ" lies beyond the end.
        QCOMPARE(range.length("b\ncdXYZ"), 4);
        QCOMPARE((Utils::Text::Range{{1, 1}, {1, 3}}.length("xyz")), 2);
        QVERIFY((Utils::Text::Range{{1, 0}, {9, 0}}).toTextCursor(&document).isNull());
    }

    // The end is the index just after the word; -1 means that no separator follows it or that no
    // word is left.
    void aWordEndsBeforeABlankOrABracket_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("end");

        QTest::newRow("first word") << "foo bar" << 0 << 3;
        // The blank at 3 is skipped, "bar" fills 4 to 6, and the blank at 7 ends it.
        QTest::newRow("blanks before the word are skipped") << "foo bar baz" << 3 << 7;
        QTest::newRow("the last word runs to the end") << "foo bar" << 4 << -1;
        QTest::newRow("an opening bracket ends it") << "call(x)" << 0 << 4;
        QTest::newRow("a bracket is skipped like a blank") << "call(x)" << 4 << 6;
        QTest::newRow("angle brackets") << "vector<int>" << 0 << 6;
        QTest::newRow("square and curly brackets") << "a[i]{" << 2 << 3;
        QTest::newRow("line end") << "one\ntwo three" << 3 << 7;
        QTest::newRow("tab and carriage return") << "a\tb\r\nc" << 1 << 3;
        // The dot at 1 and the comma at 3 do not stop the search; the blank at 4 does.
        QTest::newRow("punctuation is part of a word") << "x.y, z" << 0 << 4;
        QTest::newRow("only separators left") << "foo   " << 3 << -1;
        QTest::newRow("position at the end") << "foo" << 3 << -1;
        QTest::newRow("position past the end") << "foo" << 7 << -1;
        QTest::newRow("negative position") << "foo" << -1 << -1;
        QTest::newRow("empty text") << "" << 0 << -1;
    }

    void aWordEndsBeforeABlankOrABracket()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(int, end);
        QCOMPARE(Utils::endOfNextWord(text, position), end);
    }
};

QTEST_MAIN(tst_TextUtils)

#include "tst_textutils.moc"
