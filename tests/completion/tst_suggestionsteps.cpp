#include "completion/disabledfiles.h"
#include "completion/suggestioncache.h"
#include "completion/suggestionsteps.h"

#include <QtTest>

using Tesselo::SuggestionCache;
using Tesselo::SuggestionContext;
using Tesselo::SuggestionSteps;

class tst_SuggestionSteps : public QObject
{
    Q_OBJECT

private slots:
    // Recorded replies with the code after the cursor they came for; the same table feeds the
    // filters' benchmark.
    void eachReplyBecomesItsExpectedSuggestion_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("singleLine");
        QTest::addColumn<bool>("instruct");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("droppedBy");

        const QString none;
        QTest::newRow("the end repeats the rest of the line")
            << "y > 0) {"
            << ") {\n    run();\n}" << false << false << "y > 0" << none;
        QTest::newRow("a closing bracket and semicolon repeated")
            << "\"hello\");"
            << ");\n"
            << false << false << "\"hello\"" << none;
        QTest::newRow("nothing of what follows") << "value = 42;"
                                                 << "\n}\n"
                                                 << false << false << "value = 42;" << none;
        QTest::newRow("only the rest of the line")
            << ") {"
            << ") {\n}" << false << false << none << "repeats what follows";
        QTest::newRow("only the following lines, laid out otherwise")
            << "\n  run();\n}"
            << "\n    run();\n}\n"
            << false << false << none << "repeats what follows";
        QTest::newRow("blank") << "  \n\t"
                               << "\n"
                               << false << false << none << "blank";
        QTest::newRow("a first line that rewrites the rest of the cursor line and goes on")
            << " > 0) {\n        run();\n    }"
            << ") {\n    other();\n}" << false << false << " > 0" << none;
        QTest::newRow("its last lines are the lines that follow")
            << "\n    run();\n}"
            << "\n}\nint next;" << false << false << "\n    run();" << none;
        QTest::newRow("single-line mode keeps the first line")
            << "first();\nsecond();"
            << "\n"
            << true << false << "first();" << none;
        QTest::newRow("stop words go") << "value<|endoftext|>"
                                       << "\n"
                                       << false << false << "value" << none;
        QTest::newRow("an instruct reply becomes code") << "```cpp\nint x;\n```"
                                                        << "\n"
                                                        << false << true << "int x;" << none;
    }

    void eachReplyBecomesItsExpectedSuggestion()
    {
        QFETCH(QString, reply);
        QFETCH(QString, after);
        QFETCH(bool, singleLine);
        QFETCH(bool, instruct);
        QFETCH(QString, shown);
        QFETCH(QString, droppedBy);

        const SuggestionContext context{after, {"<|endoftext|>"}, singleLine, instruct};
        const SuggestionSteps::Outcome outcome = SuggestionSteps::run(reply, context);
        QCOMPARE(outcome.droppedBy, droppedBy);
        QCOMPARE(outcome.text, shown);
        if (!droppedBy.isEmpty())
            QVERIFY(!outcome.dropReason.isEmpty());
    }

    void theStepsRunInTheirOrder()
    {
        QStringList names;
        for (const SuggestionSteps::Step &step : SuggestionSteps::steps())
            names << step.name;
        QCOMPARE(names,
                 QStringList({"stop words",
                              "first line",
                              "instruct reply",
                              "repeats what follows",
                              "overlap with what follows",
                              "blank"}));
        const SuggestionSteps::Outcome outcome
            = SuggestionSteps::run("x) {<|endoftext|>", {") {", {"<|endoftext|>"}, false, false});
        QCOMPARE(outcome.changedBy, QStringList({"stop words", "overlap with what follows"}));
    }

    void theCacheKeepsTheMostRecentlyUsed()
    {
        SuggestionCache cache(2);
        const QByteArray a = SuggestionCache::keyFor("int a", ";", "model");
        const QByteArray b = SuggestionCache::keyFor("int b", ";", "model");
        const QByteArray c = SuggestionCache::keyFor("int c", ";", "model");
        cache.insert(a, "= 1");
        cache.insert(b, "= 2");
        QCOMPARE(cache.find(a), std::optional<QString>("= 1")); // a is now the newer
        cache.insert(c, "= 3");
        QCOMPARE(cache.size(), 2);
        QCOMPARE(cache.find(b), std::nullopt);
        QCOMPARE(cache.find(c), std::optional<QString>("= 3"));
        cache.insert(c, "= 4");
        QCOMPARE(cache.find(c), std::optional<QString>("= 4"));
        QCOMPARE(cache.size(), 2);
    }

    void cacheKeysTellTheirPartsApart()
    {
        QVERIFY(SuggestionCache::keyFor("ab", "c", "m") != SuggestionCache::keyFor("a", "bc", "m"));
        QVERIFY(SuggestionCache::keyFor("a", "b", "m") != SuggestionCache::keyFor("a", "b", "n"));
        QCOMPARE(SuggestionCache::keyFor("a", "b", "m"), SuggestionCache::keyFor("a", "b", "m"));
    }

    void disabledPatternsMatchFileNamesOrPaths_data()
    {
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("matched");
        QTest::newRow("none") << ""
                              << "/p/a.md"
                              << "";
        QTest::newRow("semicolons") << "*.md; *.txt"
                                    << "/p/notes.txt"
                                    << "*.txt";
        QTest::newRow("blanks and commas") << "*.md ,*.json"
                                           << "/p/x.json"
                                           << "*.json";
        QTest::newRow("another suffix") << "*.md; *.txt"
                                        << "/p/main.cpp"
                                        << "";
        QTest::newRow("a whole name") << "CMakeLists.txt"
                                      << "/p/CMakeLists.txt"
                                      << "CMakeLists.txt";
        QTest::newRow("not a part of a name") << "*.md"
                                              << "/p/a.md.cpp"
                                              << "";
        QTest::newRow("a path pattern") << "generated/*.cpp"
                                        << "/p/generated/x.cpp"
                                        << "generated/*.cpp";
        QTest::newRow("a path pattern, another folder") << "generated/*.cpp"
                                                        << "/p/src/x.cpp"
                                                        << "";
    }

    void disabledPatternsMatchFileNamesOrPaths()
    {
        QFETCH(QString, patterns);
        QFETCH(QString, path);
        QFETCH(QString, matched);
        QCOMPARE(Tesselo::matchingPattern(patterns, path), matched);
    }
};

QTEST_MAIN(tst_SuggestionSteps)
#include "tst_suggestionsteps.moc"
