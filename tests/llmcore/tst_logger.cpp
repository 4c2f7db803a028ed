/*
 * Checks what the logger hands to its sink and when. The logger is one shared instance, so each
 * test starts with the switch off and a sink that records every call in a list. Ordinary messages
 * need both the switch and a sink, while reported errors ignore the switch and also go out as a Qt
 * warning.
 */
#include "llmcore/logger.h"

#include <QtTest>

using Tesselo::Logger;

namespace {

// One call of the sink, not one line: a list of three messages makes one entry with three lines.
struct Written
{
    QStringList lines;
    bool silent;
};

} // namespace

class tst_Logger : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        written.clear();
        // The switch and the sink outlast a test, so both are set again here or the order of the
        // tests would matter.
        Logger::instance().setLoggingEnabled(false);
        Logger::instance().setSink([this](const QStringList &lines, bool silent) {
            written.append({lines, silent});
        });
    }
    // The sink captures this test object, and the logger can outlive it, so the sink is taken away
    // after each test.
    void cleanup() { Logger::instance().setSink({}); }

    void disabledLoggerWritesNothing()
    {
        Logger::instance().log("x", true);
        Logger::instance().log("x", false);
        Logger::instance().logMessages({"a", "b"}, true);
        Logger::instance().logMessages({}, true);
        QCOMPARE(written.size(), 0);
    }

    void writesPrefixedLines_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("asList");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one message, silent")
            << QStringList{"x"} << false << true << QStringList{"[Tesselo] x"};
        QTest::newRow("one message, flashing")
            << QStringList{"x"} << false << false << QStringList{"[Tesselo] x"};
        QTest::newRow("list in order")
            << QStringList{"first", "second", ""} << true << true
            << QStringList{"[Tesselo] first", "[Tesselo] second", "[Tesselo] "};
        // An empty list still makes one call, with no lines; the check for a single entry covers
        // this row too.
        QTest::newRow("empty list") << QStringList{} << true << true << QStringList{};
    }

    void writesPrefixedLines()
    {
        QFETCH(QStringList, messages);
        QFETCH(bool, asList);
        QFETCH(bool, silent);
        QFETCH(QStringList, expected);

        Logger::instance().setLoggingEnabled(true);
        QVERIFY(Logger::instance().isLoggingEnabled());
        if (asList)
            Logger::instance().logMessages(messages, silent);
        else
            Logger::instance().log(messages.first(), silent);

        // A list goes to the sink in a single call.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).lines, expected);
        QCOMPARE(written.at(0).silent, silent);
    }

    void reportedErrorsReachTheUserWhateverTheSwitch_data()
    {
        QTest::addColumn<bool>("loggingEnabled");
        QTest::newRow("logging off") << false;
        QTest::newRow("logging on") << true;
    }

    void reportedErrorsReachTheUserWhateverTheSwitch()
    {
        QFETCH(bool, loggingEnabled);
        Logger::instance().setLoggingEnabled(loggingEnabled);
        // The expectation must be set before the call, and the test fails if the warning does not
        // come. The warning has the bare text, while the sink's line has the prefix.
        QTest::ignoreMessage(QtWarningMsg, "store gone");
        Logger::instance().reportError("store gone");
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).lines, QStringList{"[Tesselo] store gone"});
        QCOMPARE(written.at(0).silent, false);
    }

    void withoutSinkOnlyErrorsAreHeard()
    {
        Logger::instance().setSink({});
        // The switch is on, so the missing sink is the only reason why the message is dropped.
        Logger::instance().setLoggingEnabled(true);
        Logger::instance().log("dropped");
        QTest::ignoreMessage(QtWarningMsg, "still heard");
        Logger::instance().reportError("still heard");
        QCOMPARE(written.size(), 0);
    }

private:
    QList<Written> written;
};

QTEST_GUILESS_MAIN(tst_Logger)
#include "tst_logger.moc"
