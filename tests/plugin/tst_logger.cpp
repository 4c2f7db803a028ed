/*
 * Checks what the logger hands to Core::MessageManager, observed through its messagesWritten
 * signal. The logger is one shared instance whose switch outlives a test, so it is turned off
 * before each test and data row, and a test that expects output turns it on itself.
 */
#include "plugin/logger.h"

#include <core/messagemanager.h>

#include <QSignalSpy>
#include <QtTest>

using Tesselo::Logger;

class tst_Logger : public QObject
{
    Q_OBJECT

private slots:
    void init() { Logger::instance().setLoggingEnabled(false); }

    void disabledLoggerWritesNothing()
    {
        QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messagesWritten);
        Logger::instance().log("x", true);
        Logger::instance().log("x", false);
        // Both entry points have to respect the switch, whatever the silent flag says.
        Logger::instance().logMessages({"a", "b"}, true);
        Logger::instance().logMessages({}, true);
        QCOMPARE(spy.count(), 0);
    }

    void writesPrefixedLines_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("asList");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one message, silent") << QStringList{"x"} << false << true
                                             << QStringList{"[Tesselo] x"};
        QTest::newRow("one message, flashing") << QStringList{"x"} << false << false
                                               << QStringList{"[Tesselo] x"};
        QTest::newRow("list in order") << QStringList{"first", "second", ""} << true << true
                                       << QStringList{"[Tesselo] first", "[Tesselo] second",
                                                      "[Tesselo] "};
        // An empty list still causes one signal, carrying no lines. This row must use the list
        // call, since the single-message branch takes messages.first(), which needs an element.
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
        QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messagesWritten);
        if (asList)
            Logger::instance().logMessages(messages, silent);
        else
            Logger::instance().log(messages.first(), silent);

        // A list goes to the message manager in a single call.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), expected);
        // The signal's second argument is the opposite of silent: a message logged with silent set
        // to true arrives with false here.
        QCOMPARE(spy.at(0).at(1).toBool(), !silent);
    }
};

QTEST_GUILESS_MAIN(tst_Logger)
#include "tst_logger.moc"
