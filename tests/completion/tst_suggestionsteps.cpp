/*
 * Checks the pipeline that turns a raw completion reply into a suggestion, the small cache of
 * suggestions, and the patterns that switch completion off for files. The recorded replies drive
 * the first test: its table carries a row index, the test body looks the recording up again,
 * builds the context from it and compares the outcome. The cache tests rely on the order of
 * inserts and finds, because a find also counts as use. The pattern test compares the returned
 * pattern, with an empty string for no match.
 */
#include "completion/disabledfiles.h"
#include "completion/suggestioncache.h"
#include "completion/suggestionsteps.h"
#include "support/recordedsuggestions.h"

#include <QtTest>

using Tesselo::SuggestionCache;
using Tesselo::SuggestionContext;
using Tesselo::SuggestionSteps;

class tst_SuggestionSteps : public QObject
{
    Q_OBJECT

private slots:
    // Recorded replies with the code after the cursor they came for; the same table feeds the
    // steps' benchmark.
    void eachReplyBecomesItsExpectedSuggestion_data()
    {
        // The column holds just the index, so the test body reads all fields from the recording
        // itself and a new recording needs no change here.
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(std::size(TestSupport::recordedSuggestions)); ++row)
            QTest::newRow(TestSupport::recordedSuggestions[row].name) << row;
    }

    void eachReplyBecomesItsExpectedSuggestion()
    {
        QFETCH(int, row);
        const TestSupport::RecordedSuggestion &recorded = TestSupport::recordedSuggestions[row];
        const SuggestionContext context{QString::fromUtf8(recorded.after),
                                        {QString::fromUtf8(TestSupport::recordedStopWord)},
                                        recorded.singleLine,
                                        recorded.instruct};
        const SuggestionSteps::Outcome outcome
            = SuggestionSteps::run(QString::fromUtf8(recorded.reply), context);
        QCOMPARE(outcome.droppedBy, QString::fromUtf8(recorded.droppedBy));
        QCOMPARE(outcome.text, QString::fromUtf8(recorded.shown));
        // A dropped reply must also say why. Kept replies are not checked for a reason.
        if (outcome.dropped())
            QVERIFY(!outcome.dropReason.isEmpty());
    }

    void theStepsRunInTheirOrder()
    {
        QStringList names;
        for (const SuggestionSteps::Step &step : SuggestionSteps::steps())
            names << step.name;
        // The whole list is compared, so adding, renaming or moving a step fails here. Outcomes
        // report steps by these same names.
        QCOMPARE(names,
                 QStringList({"stop words",
                              "first line",
                              "instruct reply",
                              "repeats what follows",
                              "overlap with what follows",
                              "blank"}));
        // Cutting the stop word leaves "x) {", whose tail ") {" repeats the code after the cursor,
        // so just these two steps report a change. With the stop word still at the end the tail
        // would not match, which is why stop words go first.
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
        // A third key in a cache of two pushes out b, because the find above made a the more
        // recently used. Without that find, a would have gone instead.
        cache.insert(c, "= 3");
        QCOMPARE(cache.size(), 2);
        QCOMPARE(cache.find(b), std::nullopt);
        QCOMPARE(cache.find(c), std::optional<QString>("= 3"));
        // Inserting under a present key replaces the value and evicts nothing, so the size stays
        // at 2.
        cache.insert(c, "= 4");
        QCOMPARE(cache.find(c), std::optional<QString>("= 4"));
        QCOMPARE(cache.size(), 2);
    }

    void cacheKeysTellTheirPartsApart()
    {
        // Both triples join to "abcm", so a key made by plainly joining the parts would confuse
        // them.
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
        // The blank before the comma must not become part of "*.md ", and commas separate as well
        // as semicolons.
        QTest::newRow("blanks and commas") << "*.md ,*.json"
                                           << "/p/x.json"
                                           << "*.json";
        QTest::newRow("another suffix") << "*.md; *.txt"
                                        << "/p/main.cpp"
                                        << "";
        QTest::newRow("a whole name") << "CMakeLists.txt"
                                      << "/p/CMakeLists.txt"
                                      << "CMakeLists.txt";
        // The pattern has to cover the whole name: "a.md.cpp" contains ".md" but does not end with
        // it.
        QTest::newRow("not a part of a name") << "*.md"
                                              << "/p/a.md.cpp"
                                              << "";
        // A pattern with a slash is held against the path, and it need not start at the root:
        // "/p/" is not covered by it.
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
        // The result is the matching pattern itself, without the blanks around it in the list.
        QCOMPARE(Tesselo::matchingPattern(patterns, path), matched);
    }
};

QTEST_MAIN(tst_SuggestionSteps)
#include "tst_suggestionsteps.moc"
