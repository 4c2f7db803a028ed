/*
 * Checks how CodeHandler turns a reply that mixes prose with fenced code into plain source text,
 * where the fences are gone and the prose has become line comments. The whole conversion is tested
 * through processText, and the two steps it depends on, reading a language from a fence line and
 * choosing a comment prefix for it, are tested separately. Each test takes its rows from the data
 * function of the same name.
 */
#include "completion/codehandler.h"

#include <QtTest>

using Tesselo::CodeHandler;

class tst_CodeHandler : public QObject
{
    Q_OBJECT

private slots:
    void proseBecomesCommentsOfTheNearestBlocksLanguage_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");

        // A run of prose is followed by one empty line, while code lines are followed only by
        // their own line break.
        QTest::newRow("prose around a block") << "Here:\n```cpp\nint x;\n```\nDone"
                                              << "// Here:\n\nint x;\n// Done\n\n";
        QTest::newRow("a block alone loses its fences") << "```python\nprint(1)\n```"
                                                        << "print(1)\n";
        QTest::newRow("no fence at all") << "Just text"
                                         << "// Just text\n\n";
        // An empty reply counts as one empty prose line: it gets no prefix, and the empty line
        // that closes a prose run follows it.
        QTest::newRow("empty reply") << ""
                                     << "\n\n";
        QTest::newRow("prose after the last block takes its language") << "```lua\nx = 1\n```\nnote"
                                                                       << "x = 1\n-- note\n\n";
        // The prose comes first, so its prefix depends on a fence that appears only later in the
        // reply.
        QTest::newRow("prose before a block takes the block's language")
            << "Run it:\n```bash\necho hi\n```"
            << "# Run it:\n\necho hi\n";
        QTest::newRow("code keeps its indentation, prose is trimmed")
            << "   Indented prose  \n```cpp\n    return 0;\n```"
            << "// Indented prose\n\n    return 0;\n";
        // The empty line between "One" and "Two" gets no prefix. The one after "Two" is the
        // separator before the code.
        QTest::newRow("empty prose lines stay empty") << "One\n\nTwo\n```c\nx;\n```"
                                                      << "// One\n\n// Two\n\nx;\n";
        QTest::newRow("an unclosed block runs to the end") << "Text\n```rust\nlet a = 1;\nlet b;"
                                                           << "// Text\n\nlet a = 1;\nlet b;\n";
        // Inside an open block a fence ends the block even if it names a language, so "after" is
        // prose and not code.
        QTest::newRow("a fence with a name closes an open block") << "```py\na = 1\n```py\nafter"
                                                                  << "a = 1\n# after\n\n";
        QTest::newRow("an indented fence counts as a fence") << "  ```cpp\nint y;\n  ```"
                                                             << "int y;\n";
        // "Then:" has a block on either side; the one after it wins, giving "#" and not "//".
        QTest::newRow("prose between blocks takes the following block's language")
            << "```cpp\na;\n```\nThen:\n```python\nb\n```"
            << "a;\n# Then:\n\nb\n";
    }

    void proseBecomesCommentsOfTheNearestBlocksLanguage()
    {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QCOMPARE(CodeHandler::processText(reply), expected);
    }

    void languageNamesMapToTheirCommentPrefix_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("prefix");

        QTest::newRow("python") << "python"
                                << "#";
        QTest::newRow("capitals are ignored") << "Python"
                                              << "#";
        QTest::newRow("r") << "r"
                           << "#";
        QTest::newRow("perl") << "pl"
                              << "#";
        QTest::newRow("haskell") << "hs"
                                 << "--";
        QTest::newRow("lua") << "LUA"
                             << "--";
        QTest::newRow("c++") << "C++"
                             << "//";
        QTest::newRow("kotlin") << "kt"
                                << "//";
        // An unknown name falls back to "//", and so does the empty name that a bare fence yields.
        QTest::newRow("unknown") << "fortran"
                                 << "//";
        QTest::newRow("empty") << ""
                               << "//";
    }

    void languageNamesMapToTheirCommentPrefix()
    {
        QFETCH(QString, language);
        QFETCH(QString, prefix);
        QCOMPARE(CodeHandler::commentPrefix(language), prefix);
    }

    void fenceLinesNameTheirLanguage_data()
    {
        QTest::addColumn<QString>("fence");
        QTest::addColumn<QString>("language");

        QTest::newRow("bare") << "```"
                              << "";
        QTest::newRow("named") << "```cpp"
                               << "cpp";
        // Blanks are trimmed on both sides of the name but its capitals are kept, which is
        // harmless because the prefix lookup ignores case.
        QTest::newRow("spaces around") << "  ```  Python  "
                                       << "Python";
        // Only three backticks are taken as the fence; a fourth is left over and returned as the
        // name.
        QTest::newRow("four backticks") << "````"
                                        << "`";
    }

    void fenceLinesNameTheirLanguage()
    {
        QFETCH(QString, fence);
        QFETCH(QString, language);
        QCOMPARE(CodeHandler::detectLanguage(fence), language);
    }
};

// Only strings are handled here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_CodeHandler)
#include "tst_codehandler.moc"
