#include "completion/changesmanager.h"
#include "completion/documentcontextreader.h"
#include "completion/filetext.h"
#include "settings/codecompletionsettings.h"
#include "settings/requestsettings.h"

#include <texteditor/textdocument.h>

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using Tesselo::CopyrightInfo;
using Tesselo::DocumentContextReader;
using Tesselo::FileText;
using TextEditor::TextDocument;

namespace {

// Returned by reference, so that the tests change the shared settings object itself and not a
// copy.
auto &settings()
{
    return Tesselo::Settings::codeCompletionSettings();
}

// A reader with the settings a request would take now.
DocumentContextReader readerOf(TextDocument *document)
{
    return DocumentContextReader(document, Tesselo::Settings::completionRequestSettings().context);
}

DocumentContextReader readerOf(const FileText &file)
{
    return DocumentContextReader(file, Tesselo::Settings::completionRequestSettings().context);
}

// The path and MIME type match those in fileWith(), because the file line of the extra context is
// built from them and the two sources are compared on it.
std::unique_ptr<TextDocument> documentWith(const QString &text)
{
    auto document = std::make_unique<TextDocument>();
    document->setFilePath(Utils::FilePath::fromString("/project/src/main.cpp"));
    document->setMimeType("text/x-c++src");
    document->setPlainText(text);
    return document;
}

// The same text as a file no editor has open.
FileText fileWith(const QString &text)
{
    return FileText(Utils::FilePath::fromString("/project/src/main.cpp"), "text/x-c++src", text);
}

// "L0\nL1\n...": lines that name their own number.
QString numberedLines(int count)
{
    // Joined without a final line break: a count of 3 gives "L0\nL1\nL2". As the names are the
    // line numbers, a cut at the wrong line shows in the compared text.
    QStringList lines;
    for (int line = 0; line < count; ++line)
        lines << QStringLiteral("L%1").arg(line);
    return lines.join('\n');
}

QString linesFrom(const QString &text, int first)
{
    return text.split('\n').mid(first).join('\n');
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once for each row. Rows share the settings and the
// ChangesManager, so a row can count on no more of a fresh start than init() and its own documents
// give it.
class tst_DocumentContextReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a setting
    // changed by one row does not reach the next.
    void init()
    {
        settings().ccReadFullFile.setValue(false);
        settings().ccReadStringsBeforeCursor.setValue(50);
        settings().ccReadStringsAfterCursor.setValue(30);
        settings().ccUseFilePathInContext.setValue(false);
        settings().ccUseProjectChangesCache.setValue(false);
    }

    // The suffix always starts at the cursor: the rest of the cursor line comes first.
    void prefixEndsAndSuffixStartsAtTheCursor_data()
    {
        // The columns before and after count lines beyond the cursor line, which is itself split
        // at the given column. Rows that read the full file set both counts to 0, which shows that
        // the counts play no part there.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fullFile");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");

        const QString code = "L0\nL1\nL2\nL3\nL4\nint x = 1;\nL6\nL7\nL8";
        QTest::newRow("line counts around a cursor inside its line")
            << code << false << 2 << 2 << 5 << 4 << "L3\nL4\nint "
            << "x = 1;\nL6\nL7";
        QTest::newRow("line 0 column 0") << code << false << 2 << 2 << 0 << 0 << ""
                                         << "L0\nL1\nL2";
        QTest::newRow("no line before gives the cursor line up to the cursor")
            << code << false << 0 << 1 << 5 << 3 << "int"
            << " x = 1;\nL6";
        QTest::newRow("no line after gives the rest of the cursor line")
            << code << false << 1 << 0 << 5 << 3 << "L4\nint"
            << " x = 1;";
        QTest::newRow("counts past both ends are cut")
            << code << false << 50 << 50 << 5 << 0 << "L0\nL1\nL2\nL3\nL4\n"
            << "int x = 1;\nL6\nL7\nL8";
        // Column 99 is cut to the line's length of 10. Nothing of the cursor line is left for the
        // suffix, which therefore begins with the line break.
        QTest::newRow("a column past the line's end keeps the whole line")
            << code << false << 0 << 1 << 5 << 99 << "int x = 1;"
            << "\nL6";
        QTest::newRow("full file") << code << true << 0 << 0 << 5 << 4 << "L0\nL1\nL2\nL3\nL4\nint "
                                   << "x = 1;\nL6\nL7\nL8";
        QTest::newRow("full file, cursor inside the last line")
            << code << true << 0 << 0 << 8 << 1 << code.chopped(1) << "8";
        QTest::newRow("full file, cursor at the end")
            << code << true << 0 << 0 << 8 << 2 << code << "";
        const QString special = "a\u00A0b\nc\u2028d\ne\tf";
        QTest::newRow("no-break spaces and line separators are kept")
            << special << false << 5 << 5 << 1 << 2 << "a\u00A0b\nc\u2028"
            << "d\ne\tf";
        QTest::newRow("the same in the full file")
            << special << true << 0 << 0 << 1 << 2 << "a\u00A0b\nc\u2028"
            << "d\ne\tf";
        QTest::newRow("lines read past the end end in a line break")
            << code << false << 3 << 3 << 10 << 0 << "L7\nL8\n"
            << "";
        QTest::newRow("a cursor line past the end gives what is there")
            << code << false << 2 << 2 << 20 << 0 << ""
            << "";
    }

    void prefixEndsAndSuffixStartsAtTheCursor()
    {
        QFETCH(QString, text);
        QFETCH(bool, fullFile);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);

        settings().ccReadFullFile.setValue(fullFile);
        settings().ccReadStringsBeforeCursor.setValue(before);
        settings().ccReadStringsAfterCursor.setValue(after);
        const auto document = documentWith(text);
        const FileText file = fileWith(text);
        for (const DocumentContextReader &reader : {readerOf(document.get()), readerOf(file)}) {
            const Tesselo::LLMCore::ContextData context = reader.prepareContext(line, column);
            QCOMPARE(context.prefix, prefix);
            QCOMPARE(context.suffix, suffix);
            // Empty because init() switched off both the file line and the recent changes.
            QCOMPARE(context.systemPrompt, QString());
        }
    }

    void aCopyrightHeaderIsLeftOutOfThePrefix_data()
    {
        // headerStart and headerEnd are line numbers, both included, and -1 stands for no header.
        // prefixStart is the first line expected in the prefix: the one after the header if the
        // header ends above the cursor line, otherwise 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("headerStart");
        QTest::addColumn<int>("headerEnd");
        QTest::addColumn<int>("prefixStart");

        const QString code = numberedLines(20);
        QTest::newRow("adjacent notices merge, one after a blank line stays apart")
            << "// Copyright A\n// (c) B\n\n// (c) C\n" + linesFrom(code, 4) << 10 << 0 << 1 << 2;
        QTest::newRow("a block comment with the sign")
            << "/* Project\n * \u00A9 The Authors\n *\n *\n *\n */\n" + linesFrom(code, 6) << 10
            << 0 << 5 << 6;
        QTest::newRow("a year and a name in the comment itself")
            << "// 2024 Jane Doe\n" + linesFrom(code, 1) << 10 << 0 << 0 << 1;
        QTest::newRow("a header below the cursor cuts nothing above it")
            << "L0\nL1\nL2\n// Copyright X\n" + linesFrom(code, 4) << 1 << 3 << 3 << 0;
        QTest::newRow("a cursor inside the header reads the lines above it")
            << "// Copyright X\n// (c) Y\n// Z 2020 Ann Lee\n" + linesFrom(code, 3) << 1 << 0 << 2
            << 0;
        QTest::newRow("a year and names in code are not a header")
            << "// helper functions\nint year = 2024;\nQString name = \"Jane Doe\";\n"
                   + linesFrom(code, 3)
            << 10 << -1 << -1 << 0;
        QTest::newRow("a year alone is not a header")
            << "// fixed in 2019\n" + linesFrom(code, 1) << 10 << -1 << -1 << 0;
        QTest::newRow("two capitalised words alone are not a header")
            << "// Returns True Values\n" + linesFrom(code, 1) << 10 << -1 << -1 << 0;
        QTest::newRow("an include next to the notice is not part of it")
            << "// Copyright Q\n#include <x>\n" + linesFrom(code, 2) << 10 << 0 << 0 << 1;
        QTest::newRow("a later notice after ordinary comments is still found")
            << "// about this file\n\nint a;\n// COPYRIGHT later\n" + linesFrom(code, 4) << 10 << 3
            << 3 << 4;
    }

    void aCopyrightHeaderIsLeftOutOfThePrefix()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, headerStart);
        QFETCH(int, headerEnd);
        QFETCH(int, prefixStart);

        const auto document = documentWith(text);
        const FileText file = fileWith(text);
        // Lines prefixStart to the cursor line, both included: with 2 and 10 that is nine lines.
        // The cursor line is whole because prepareContext() is called below with column 99, past
        // its end.
        const QString expected
            = text.split('\n').mid(prefixStart, line - prefixStart + 1).join('\n');
        for (const bool fullFile : {false, true}) {
            settings().ccReadFullFile.setValue(fullFile);
            for (const DocumentContextReader &reader : {readerOf(document.get()), readerOf(file)}) {
                QCOMPARE(reader.copyrightInfo(),
                         (CopyrightInfo{headerStart, headerEnd, headerStart >= 0}));
                QCOMPARE(reader.prepareContext(line, 99).prefix, expected);
            }
        }
    }

    // The scan stops once the first run of notices has ended and is kept until the document
    // changes; it must find what reading every comment finds.
    void theShortenedHeaderScanFindsWhatTheFullScanFinds_data()
    {
        // The rows state no header of their own. The result of scanAllComments() is the expected
        // value, so a row needs only a text on which a shorter scan could stop too early or too
        // late.
        QTest::addColumn<QString>("text");

        QTest::newRow("no comment") << numberedLines(30);
        QTest::newRow("ordinary comments only") << "// a\nint x; // b\n/* c\n d */\n# e\n";
        QTest::newRow("header, then many comments")
            << "// Copyright A\n// (c) B\n" + QString("// note\ncode;\n").repeated(20);
        QTest::newRow("a comment right after the header joins only if it is a notice")
            << "// Copyright A\n// plain\n// (c) B\n";
        QTest::newRow("two runs of notices") << "// (c) A\n\n\n// (c) B\n// (c) C\n";
        QTest::newRow("notices on one line") << "/* (c) A */ // (c) B\n\n// (c) C";
        // The block touches the header with its first line, but its notice text comes only on the
        // next one. A scan that judged the block by its first line would end the run too early.
        QTest::newRow("a notice closing a block on the next line")
            << "// Copyright A\n/* x\n (c) */\nint y;\n/* (c) later */";
        QTest::newRow("an unclosed block comment") << "// (c) A\n/* (c) open\nint z;\n";
        QTest::newRow("a notice only at the end") << numberedLines(40) + "\n// (c) end";
        QTest::newRow("empty document") << "";
        QTest::newRow("slashes that open no comment")
            << "a = b / c; x = \"http://e\";\n/*/ (c) A */\n//// (c) B\n/* (c) C // */ int d;";
        QTest::newRow("an unclosed block before a line notice")
            << "int a; /* (c) never closed\n// (c) after\n";
        QTest::newRow("a closing mark before the opening one") << "*/ int a;\n/* (c) A */";
        QTest::newRow("a year and a name split by a no-break space")
            << "// 2020 Jane\u00A0Doe\nint x;";
        QTest::newRow("a year and a name on two lines of a block")
            << "/* 1999\n   Jane Doe */\nint x;";
        // Some text handling takes U+000C and U+0085 for line breaks. A scan that split there
        // would cut the first comment into pieces.
        QTest::newRow("control characters inside a line comment")
            << "// a\u000C(c)\u0085 b\n// (c) next\n\n// (c) apart";
        QTest::newRow("a hash inside code") << "int x = '#'; // (c) A\n";
    }

    void theShortenedHeaderScanFindsWhatTheFullScanFinds()
    {
        QFETCH(QString, text);
        const auto document = documentWith(text);
        // Taken from the whole plain text as the value that the three reads below must match.
        const CopyrightInfo full
            = DocumentContextReader::scanAllComments(document->plainText(), document->document());
        QCOMPARE(readerOf(document.get()).copyrightInfo(), full);
        // Read again from the kept result.
        QCOMPARE(readerOf(document.get()).detectCopyrightHeader(), full);
        const FileText file = fileWith(text);
        QCOMPARE(readerOf(file).detectCopyrightHeader(), full);
    }

    // The kept result survives only changes that cannot alter it.
    void aKeptHeaderFollowsEveryChange_data()
    {
        // The change replaces the given number of removed characters with the inserted text.
        // headerStart and headerEnd are the lines expected after the change, both included.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("changeAt"); // the change starts at the first match
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("headerStart");
        QTest::addColumn<int>("headerEnd");

        const QString header = "// Copyright A\n// (c) B\nint a;\n// note\n";
        const QString longCode = QString("int x; // plain\n").repeated(300);
        QTest::newRow("a change far below the header")
            << header + longCode << "int x; // plain\nint x; // plain\nint x;" << 0 << "1" << 0
            << 1;
        QTest::newRow("a notice added right below the header joins it")
            << header << "int a;" << 6 << "// (c) C" << 0 << 2;
        QTest::newRow("a notice added in the comment that ended the scan")
            << header << "note" << 0 << "(c) " << 0 << 1;
        QTest::newRow("the header taken away") << header << "// Copyright A" << 15 << "" << 0 << 0;
        QTest::newRow("a notice added two lines below the header stays apart")
            << header << "\n// note" << 0 << "\n// (c) D" << 0 << 1;
        QTest::newRow("a line break at the comment that ended the scan")
            << header << "// note" << 0 << "\n"
            << 0 << 1;
        QTest::newRow("the closing mark of a block that ended the scan taken away")
            << "// (c) A\n\n/* x */\n// (c) later\n"
            << "*/" << 2 << "" << 0 << 0;
        QTest::newRow("a block closed by a later change")
            << "// (c) A\nint a; /* open\n\n\n// (c) B\n"
            << "// (c) B" << 0 << "*/ " << 0 << 0;
        QTest::newRow("a notice typed into a document without one")
            << longCode << "plain" << 0 << "(c) " << 0 << 0;
        QTest::newRow("a notice far down, found past the first lines")
            << longCode + "// (c) Z\n" + longCode << "int x;" << 0 << "/**/" << 300 << 300;
        QTest::newRow("the first notice taken away leaves the next run")
            << "// (c) A\n\n// (c) B\n// (c) C\n"
            << "(c) A" << 3 << "" << 2 << 3;
    }

    void aKeptHeaderFollowsEveryChange()
    {
        QFETCH(QString, text);
        QFETCH(QString, changeAt);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(int, headerStart);
        QFETCH(int, headerEnd);

        const auto document = documentWith(text);
        // This read comes before the change so that there is a kept result for the change to
        // outdate.
        QCOMPARE(readerOf(document.get()).copyrightInfo(),
                 DocumentContextReader::scanAllComments(text, document->document()));

        // An offset in the text is also a position in the document, since the end of a block takes
        // one position just as a line break takes one character.
        const int position = int(text.indexOf(changeAt));
        QVERIFY(position >= 0);
        QTextCursor cursor(document->document());
        cursor.setPosition(position);
        // Keeping the anchor selects the characters to remove, and insertText() replaces a
        // selection. With nothing selected it only inserts, and with an empty text it only
        // deletes.
        cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);

        const CopyrightInfo found = readerOf(document.get()).copyrightInfo();
        QCOMPARE(
            found,
            DocumentContextReader::scanAllComments(document->plainText(), document->document()));
        // The stated lines guard against the kept result and the full scan being wrong in the same
        // way.
        QCOMPARE(found, (CopyrightInfo{headerStart, headerEnd, true}));
    }

    // A request reads the comments only up to its cursor line, and after an edit only from
    // shortly before it; the header it leaves out must be the one the full scan finds whenever
    // that one ends above the cursor line.
    void theHeaderAboveTheCursorIsTheFullScansHeader_data()
    {
        // linesBefore and linesAfter are the cursor lines of the requests, in the order they are
        // made. The edit is placed by the numbering before it, while linesAfter uses the numbering
        // after it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("linesBefore");
        QTest::addColumn<int>("changeLine");
        QTest::addColumn<int>("changeColumn");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QList<int>>("linesAfter");

        // Long enough for several kept offsets and for the first characters read alone.
        const auto commented = [](int lines) {
            // A line is 16 characters with its break. Column 10 is the "p" of plain, where rows
            // type "(c) " to turn the comment into a notice, and column 15 is the end of the line.
            return QString("int x; // plain\n").repeated(lines);
        };
        const QString plainCode = QString("int x = 1;\n").repeated(800);
        QTest::newRow("an edit below the part read")
            << commented(600) << QList<int>{300} << 450 << 0 << 0 << "// (c) A\n"
            << QList<int>{300, 449, 450, 451, 452, 600};
        QTest::newRow("a notice typed inside the part read")
            << commented(600) << QList<int>{500} << 200 << 10 << 0 << "(c) "
            << QList<int>{100, 200, 201, 500};
        QTest::newRow("a line added above the part read")
            << commented(600) + "// (c) end\n"
            << QList<int>{500, 601} << 0 << 0 << 0 << "int y;\n"
            << QList<int>{500, 501, 200, 602};
        QTest::newRow("a notice typed at the end of the cursor line")
            << commented(600) << QList<int>{300} << 300 << 15 << 0 << " (c)"
            << QList<int>{300, 301, 302};
        QTest::newRow("many lines taken away above the part read")
            << commented(520) + "// (c) B\n" + commented(600) << QList<int>{1100} << 10 << 0
            << 16 * 100 << "" << QList<int>{900, 419, 420, 421};
        QTest::newRow("a long line without comments")
            << QString("int a = 1; ").repeated(2000) + "\n// (c) A\n" + commented(600)
            << QList<int>{2, 300} << 0 << 5 << 0 << "b" << QList<int>{2, 1, 300};
        QTest::newRow("a line comment inside a block open across the cursor line")
            << commented(300) + "/* plain\n// (c) A\nx\n*/\n" + commented(300)
            << QList<int>{302, 303, 304} << 0 << 0 << 0 << "int y;\n"
            << QList<int>{303, 305};
        QTest::newRow("a block comment open across the cursor line")
            << commented(300) + "/* (c) A\n" + QString("x\n").repeated(5) + "*/\n" + commented(300)
            << QList<int>{100, 300, 302, 306, 307, 400} << 0 << 0 << 0 << "int y;\n"
            << QList<int>{302, 307, 308, 400};
        QTest::newRow("a block comment closed by an edit below the cursor")
            << commented(600) + "/* (c) open\n" + commented(600) << QList<int>{700, 1000} << 900
            << 0 << 0 << "*/" << QList<int>{700, 650, 900, 901, 1000};
        QTest::newRow("the notice above the cursor taken away")
            << "// (c) A\n" + commented(600) << QList<int>{300} << 0 << 3 << 3 << ""
            << QList<int>{300, 1};
        QTest::newRow("cursors above, on and below a notice")
            << commented(600) + "// Copyright Z\n" + commented(600)
            << QList<int>{100, 599, 600, 601, 602, 1000} << 100 << 10 << 0 << "a"
            << QList<int>{100, 601, 1000};
        QTest::newRow("a notice typed at the top of code without comments")
            << plainCode << QList<int>{400} << 0 << 0 << 0 << "// (c) top\n"
            << QList<int>{400, 1, 0};
        QTest::newRow("a notice typed in the edited stretch joins the next one")
            << commented(300) + "// (c) B\n" + commented(300) << QList<int>{500} << 299 << 10 << 0
            << "(c) " << QList<int>{500, 299, 300, 301};
        QTest::newRow("a block opened by an edit takes in code and kept offsets")
            << commented(100) + "int a;\n" + QString("int q;\n").repeated(49) + "int b = f(c);\n"
                   + QString("int q;\n").repeated(49) + "int z; */\n" + commented(600)
            << QList<int>{500} << 100 << 0 << 0 << "/* " << QList<int>{500, 150, 201};
        QTest::newRow("a line comment run on by a removed line break")
            << commented(300) + "// (c) A\n" + commented(300) << QList<int>{400} << 299 << 15 << 1
            << " " << QList<int>{400, 300};
    }

    void theHeaderAboveTheCursorIsTheFullScansHeader()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, linesBefore);
        QFETCH(int, changeLine);
        QFETCH(int, changeColumn);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(QList<int>, linesAfter);

        const auto document = documentWith(text);
        // Returns the first line whose request differs from the full scan, or -1 if there is none.
        // The QCOMPARE calls stay outside the lambda because the macro returns from the function
        // it stands in; a failure then shows the line number.
        const auto checkLines = [&](const QList<int> &lines) {
            const CopyrightInfo full = DocumentContextReader::scanAllComments(document->plainText(),
                                                                              document->document());
            for (int line : lines) {
                // The comparison is strict: for a header that ends on the cursor line, the
                // expected answer is no header.
                const CopyrightInfo expected
                    = full.found && full.endLine < line ? full : CopyrightInfo{};
                if (readerOf(document.get()).headerAbove(line) != expected)
                    return line;
            }
            return -1;
        };
        QCOMPARE(checkLines(linesBefore), -1);

        // The count of removed characters may run over line ends, which take one position each, so
        // an edit can take out whole lines.
        const int position
            = document->document()->findBlockByNumber(changeLine).position() + changeColumn;
        QTextCursor cursor(document->document());
        cursor.setPosition(position);
        cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);
        QCOMPARE(checkLines(linesAfter), -1);

        // Every line, each request reading on from the previous one.
        QList<int> everyLine;
        // Blocks are numbered up to blockCount() - 1, so the last request lies one line past the
        // end, where even a header on the last line is above the cursor.
        for (int line = 0; line <= document->document()->blockCount(); ++line)
            everyLine << line;
        QCOMPARE(checkLines(everyLine), -1);
    }

    // Requests and edits in any order: what a request leaves out must always be what a fresh
    // scan of the whole text finds. Steps: "request LINE", "type LINE TEXT" (typed at the end of
    // the line, a character at a time), "delete LINE" (the whole line). Seeded rows draw their
    // own steps.
    void theHeaderAboveTheCursorMatchesAFreshScanThroughEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("seed");

        const QString code = QString("int value = 1;\n").repeated(120);
        QTest::newRow("a notice typed below the part read, then a line deleted above it")
            << code
            << QStringList{"request 81", "type 59 // (c) A", "request 46", "delete 2", "request 80"}
            << 0;
        const QString mixed = QString("int a; // plain\nint b = 2;\n/* note */\n").repeated(40);
        // Seed 0 above marks fixed steps. Odd seeds start from code without comments, even ones
        // from a mix of line and block comments.
        for (int seed = 1; seed <= 30; ++seed)
            QTest::addRow("random edits, seed %d", seed)
                << (seed % 2 ? code : mixed) << QStringList{} << seed;
    }

    void theHeaderAboveTheCursorMatchesAFreshScanThroughEdits()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, steps);
        QFETCH(int, seed);

        if (seed > 0) {
            // The pieces open, close and extend comments, so an edit can turn code into a comment
            // or back. A lone "/" can form a mark with the character next to it.
            const QStringList pieces{
                "// (c) A", "/* (c) B */", "x", "/*", "*/", "// plain", "#", "(c)", "int y;", "/"};
            // The same seed gives the same steps, so a failing row can be repeated.
            QRandomGenerator random{quint32(seed)};
            for (int i = 0; i < 250; ++i) {
                const int line = random.bounded(130);
                // Both 2 and 3 fall to the default, so about half of the steps are requests.
                switch (random.bounded(4)) {
                case 0:
                    steps << QStringLiteral("type %1 %2")
                                 .arg(line)
                                 .arg(pieces.at(random.bounded(int(pieces.size()))));
                    break;
                case 1:
                    steps << QStringLiteral("delete %1").arg(line);
                    break;
                default:
                    steps << QStringLiteral("request %1").arg(line);
                    break;
                }
            }
        }

        const auto document = documentWith(text);
        QTextDocument *qtext = document->document();
        // Edits past the end go to the last block: random lines reach 129, while the text starts
        // with 121 blocks and deletions shorten it. Requests use their line uncut.
        const auto blockAt = [&](int line) {
            return qtext->findBlockByNumber(qMin(line, qtext->blockCount() - 1));
        };
        for (const QString &step : std::as_const(steps)) {
            const QString command = step.section(' ', 0, 0);
            const int line = step.section(' ', 1, 1).toInt();
            if (command == "request") {
                const CopyrightInfo full
                    = DocumentContextReader::scanAllComments(document->plainText(), qtext);
                const CopyrightInfo expected
                    = full.found && full.endLine < line ? full : CopyrightInfo{};
                QVERIFY2(readerOf(document.get()).headerAbove(line) == expected, qPrintable(step));
            } else if (command == "type") {
                // Takes the third field to the end, so spaces in the typed text are kept: "type 59
                // // (c) A" gives "// (c) A".
                const QString typed = step.section(' ', 2);
                const QTextBlock block = blockAt(line);
                QTextCursor cursor(block);
                cursor.movePosition(QTextCursor::EndOfBlock);
                for (QChar character : typed)
                    cursor.insertText(QString(character));
            } else {
                QTextCursor cursor(blockAt(line));
                // Selects the line with its line break. The last block has no next one, so there
                // the cursor stays and nothing is removed.
                cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
        }
    }

    // A file no editor has open is read from its text, without a text document: it reads as
    // the same text in a document does, whatever its line ends, at every place and setting.
    void aFileReadsAsTheSameTextInADocument_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << "";
        QTest::newRow("one line") << "int x;";
        QTest::newRow("a line end at the end") << "a\nb\n";
        QTest::newRow("line ends only") << "\n\n\n";
        // QTextDocument takes "\r\n" as one line end but "\n\r" as two, so the file text has to
        // split lines in the same way.
        QTest::newRow("carriage returns alone and before line feeds") << "a\rb\r\nc\n\rd\r";
        // U+FDD0 and U+FDD1 are the characters with which Qt marks the start and end of a frame
        // inside a text document.
        QTest::newRow("paragraph separators and frame marks") << "a\u2029b\uFDD0c\uFDD1d";
        QTest::newRow("line separators, no-break spaces and tabs stay in their lines")
            << "a\u2028b\n\u00A0c\td";
        QTest::newRow("a header ended by carriage returns")
            << "// (c) A\r// (c) B\r\rint x;\r// (c) C\r" + numberedLines(10);
        QTest::newRow("a block comment across mixed line ends")
            << "x\r/* Copyright\u2029 A\r\n */\nint y;\n" + numberedLines(5);
        QTest::newRow("a year and a name across a line end")
            << "/* 2020 Jane\rDoe */\nint a;\n" + numberedLines(5);
    }

    void aFileReadsAsTheSameTextInADocument()
    {
        QFETCH(QString, text);
        const auto document = documentWith(text);
        const FileText file = fileWith(text);
        const QTextDocument *qtext = document->document();
        // The counts are compared first, because with different counts the loop below would pair
        // lines that do not belong together.
        QCOMPARE(file.lineCount(), qtext->blockCount());
        for (int line = 0; line < file.lineCount(); ++line)
            QCOMPARE(file.line(line).toString(), qtext->findBlockByNumber(line).text());

        // With the file line on, comparing systemPrompt also covers the path and the MIME type.
        settings().ccUseFilePathInContext.setValue(true);
        for (const bool fullFile : {false, true}) {
            settings().ccReadFullFile.setValue(fullFile);
            for (const int count : {0, 1, 3}) {
                settings().ccReadStringsBeforeCursor.setValue(count);
                settings().ccReadStringsAfterCursor.setValue(count);
                const DocumentContextReader inDocument = readerOf(document.get());
                const DocumentContextReader inFile = readerOf(file);
                QCOMPARE(inFile.detectCopyrightHeader(), inDocument.detectCopyrightHeader());
                // Lines run from one before the text to two past its last line, and columns from
                // -1 to 99, so both readers must also treat places outside the text alike.
                for (int line = -1; line <= file.lineCount() + 1; ++line) {
                    for (const int column : {-1, 0, 1, 2, 99}) {
                        const auto expected = inDocument.prepareContext(line, column);
                        const auto actual = inFile.prepareContext(line, column);
                        const QByteArray where = QStringLiteral("line %1, column %2, %3 lines%4")
                                                     .arg(line)
                                                     .arg(column)
                                                     .arg(count)
                                                     .arg(fullFile ? ", full file" : "")
                                                     .toUtf8();
                        QVERIFY2(actual.prefix == expected.prefix, where);
                        QVERIFY2(actual.suffix == expected.suffix, where);
                        QVERIFY2(actual.systemPrompt == expected.systemPrompt, where);
                    }
                }
            }
        }
    }

    void aChangedDocumentIsScannedAgain()
    {
        const auto document = documentWith(numberedLines(10));
        QCOMPARE(readerOf(document.get()).copyrightInfo(), CopyrightInfo{});

        QTextCursor(document->document()).insertText("// Copyright A\n");
        QCOMPARE(readerOf(document.get()).copyrightInfo(), (CopyrightInfo{0, 0, true}));

        QTextCursor cursor(document->document());
        // From position 0 this selects the first line with its break, so that removing it brings
        // back the text without a notice.
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QCOMPARE(readerOf(document.get()).copyrightInfo(), CopyrightInfo{});
    }

    void extraContextNamesTheFileAndOtherFilesRecentLines_data()
    {
        QTest::addColumn<bool>("filePath");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QString>("expected");

        // The brackets at the end hold the file's suffix. In the extra context the line follows
        // "\n ", which is not part of what fileInfoHeader() returns.
        const QString fileLine = QStringLiteral(
            "\n Language: cpp (MIME: text/x-c++src) filepath: /project/src/main.cpp(cpp)\n\n");
        QTest::newRow("both off") << false << false << "";
        QTest::newRow("file line") << true << false << fileLine;
        QTest::newRow("recent changes") << false << true << "\n other edited line\n";
        QTest::newRow("both") << true << true << fileLine + "\n other edited line\n";
    }

    void extraContextNamesTheFileAndOtherFilesRecentLines()
    {
        QFETCH(bool, filePath);
        QFETCH(bool, changes);
        QFETCH(QString, expected);

        settings().ccUseFilePathInContext.setValue(filePath);
        settings().ccUseProjectChangesCache.setValue(changes);
        // Closed documents of earlier rows keep their lines: this row's own line is its own.
        const QString ownLine = QStringLiteral("int main(); // %1").arg(QTest::currentDataTag());
        const auto document = documentWith(ownLine);
        // Both documents are recorded whatever the row's settings are, so the rows with changes
        // off show that the setting keeps recorded lines out.
        Tesselo::ChangesManager::instance().recordChange(document.get(), 0, 0, 1, 10);
        const auto other = documentWith("other edited line");
        other->setFilePath(Utils::FilePath::fromString("/project/src/other.cpp"));
        Tesselo::ChangesManager::instance().recordChange(other.get(), 3, 0, 1, 10);

        const QString systemPrompt = readerOf(document.get()).prepareContext(0, 4).systemPrompt;
        if (changes) {
            // Lines of earlier rows' documents come first; this document's own never appear.
            QVERIFY2(systemPrompt.endsWith("other edited line\n"), qPrintable(systemPrompt));
            // The line break matters: in the row "both", the text "int main(); // both" is also
            // the beginning of the line "int main(); // both off" from the first row, and only the
            // break tells them apart.
            QVERIFY(!systemPrompt.contains(ownLine + QLatin1Char('\n')));
            // section() gives the part before "\n other": the file line in the row "both", and in
            // "recent changes" an empty text, with which any string starts.
            QVERIFY(systemPrompt.startsWith(expected.section("\n other", 0, 0)));
        } else {
            QCOMPARE(systemPrompt, expected);
        }
    }

    void fileLineWithoutASuffix()
    {
        const auto document = documentWith("x");
        document->setFilePath(Utils::FilePath::fromString("/project/Makefile"));
        document->setMimeType("text/x-makefile");
        // The brackets are empty because the file name has no suffix. init() left the file path
        // setting off, so fileInfoHeader() gives the line regardless of it.
        QCOMPARE(readerOf(document.get()).fileInfoHeader(),
                 "Language: makefile (MIME: text/x-makefile) filepath: /project/Makefile()\n\n");
    }

    void aMissingDocumentGivesAnEmptyContext()
    {
        // With the file line switched on, prepareContext() is asked for extra context about a
        // document that is not there.
        settings().ccUseFilePathInContext.setValue(true);
        const DocumentContextReader reader = readerOf(nullptr);
        const Tesselo::LLMCore::ContextData context = reader.prepareContext(3, 2);
        QCOMPARE(context.prefix, QString());
        QCOMPARE(context.suffix, QString());
        QCOMPARE(reader.fileInfoHeader(), QString());
    }
};

// Defines main(), which sets up the application object and runs the slots. The moc output is
// included after the class because its code needs the class definition, which is found only in
// this source file.
QTEST_MAIN(tst_DocumentContextReader)
#include "tst_documentcontextreader.moc"
