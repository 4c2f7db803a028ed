/*
 * End-to-end tests that start the host executable as a child process and judge it by its exit
 * code, its output and the files it leaves. run() launches it, waits and returns the outcome; only
 * the termination test drives its own QProcess, because it must act while the host is running.
 * Tests that examine the settings folder itself use a fresh temporary one, while the others that
 * need a folder share m_settings. Each function ending in _data supplies the rows for the test of
 * the same name, which Qt Test calls once per row.
 */
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

// Runs the real tesselo-host the way a user does, under the offscreen platform.
class tst_HostApp : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        // Stays -1 when the host did not start or did not finish in time; run() sets -2 when it
        // ended abnormally. Either way a comparison with an expected 0 or 2 fails.
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Runs the host to its end and collects what it printed. Entries in env are applied last and
    // override the inherited environment as well as the defaults set here.
    Run run(const QStringList &arguments,
            const QMap<QString, QString> &env = {},
            bool noFileWrites = false)
    {
        QProcess process;
        if (noFileWrites) {
            // Every write to a file fails (EFBIG) instead of ending the process.
            process.setChildProcessModifier([] {
                // This code runs in the child before the host is executed. An ignored signal and a
                // resource limit both survive that step, so they hold for the host itself.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit none{};
                ::getrlimit(RLIMIT_FSIZE, &none);
                // Only the soft limit drops to 0; the hard one keeps the value just read. The
                // limit applies to files, not pipes, so the host's messages still reach the test.
                none.rlim_cur = 0;
                ::setrlimit(RLIMIT_FSIZE, &none);
            });
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Values from the shell that runs the tests must not decide the outcome. They are removed
        // before env is applied, so a test can still set them on purpose.
        environment.remove("TESSELO_HOST_LOG_STDERR");
        environment.remove("TESSELO_HOST_SETTINGS_PATH");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.start(TESSELO_HOST_EXE, arguments);
        Run result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            // Waits for the killed process to be gone before the QProcess is destroyed. The result
            // returned then has empty output and exit code -1.
            process.waitForFinished();
            return result;
        }
        // exitCode() means something only after a normal exit, so a crash gets a value of its own.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

private slots:
    // A failure here makes Qt Test skip the test functions, none of which would have a usable
    // shared folder.
    void initTestCase() { QVERIFY(m_settings.isValid()); }

    void helpListsTheOptions()
    {
        const Run result = run({"--help"});
        QCOMPARE(result.exitCode, 0);
        // The option doubles as the failure message, so the report names the one that is missing.
        for (const char *option : {"--plugin-path",
                                   "--settings-path",
                                   "--log-to-stderr",
                                   "--screenshot",
                                   "--quit-after",
                                   "--project",
                                   "--open",
                                   "--shutdown-timeout"})
            QVERIFY2(result.out.contains(option), option);
    }

    void startsLoadsTesseloAndExits_data()
    {
        QTest::addColumn<QStringList>("extraArguments");
        QTest::addColumn<QString>("logEnvironment");
        QTest::addColumn<bool>("linesOnStderr");

        // Either switch alone must bring the log lines to stderr; the last row checks that they
        // stay away without both.
        QTest::newRow("option") << QStringList{"--log-to-stderr"} << "" << true;
        QTest::newRow("environment") << QStringList{} << "1" << true;
        QTest::newRow("neither") << QStringList{} << "" << false;
    }

    void startsLoadsTesseloAndExits()
    {
        QFETCH(QStringList, extraArguments);
        QFETCH(QString, logEnvironment);
        QFETCH(bool, linesOnStderr);

        // An empty string in the row means that the variable is not set at all, rather than set to
        // nothing.
        QMap<QString, QString> env;
        if (!logEnvironment.isEmpty())
            env.insert("TESSELO_HOST_LOG_STDERR", logEnvironment);
        const Run result = run(QStringList{"--settings-path",
                                           m_settings.path(),
                                           "--plugin-path",
                                           QString(TEST_PLUGINS_DIR) + "/newerdependency",
                                           "--quit-after",
                                           "0"}
                                   + extraArguments,
                               env);
        QCOMPARE(result.exitCode, 0);
        // Comparing with the flag tests both directions: the line must be there in the first two
        // rows and absent in the third.
        QCOMPARE(result.err.contains(QRegularExpression(
                     "Loaded plug-in Tesselo 0\\.4\\.3 from \\S*/plugins/libTesselo\\.so")),
                 linesOnStderr);
        // A refused plug-in always reaches stderr, once.
        QCOMPARE(result.err.count("Plug-in NewerDependency"), 1);
        QVERIFY(result.err.contains("it depends on \"core\" 15.0.10, but this host provides"));
    }

    void settingsFolderComesFromOptionOrEnvironment_data()
    {
        QTest::addColumn<bool>("useOption");
        QTest::addColumn<bool>("useEnvironment");
        QTest::addColumn<QString>("expectedFolder");

        QTest::newRow("option") << true << false << "fromOption";
        QTest::newRow("environment") << false << true << "fromEnvironment";
        // With both sources naming different folders, the one that gets used shows which has
        // precedence.
        QTest::newRow("option beats environment") << true << true << "fromOption";
    }

    void settingsFolderComesFromOptionOrEnvironment()
    {
        QFETCH(bool, useOption);
        QFETCH(bool, useEnvironment);
        QFETCH(QString, expectedFolder);

        // The root must start empty, because the last check lists everything the host created in
        // it.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QStringList arguments{"--quit-after", "0", "--log-to-stderr"};
        QMap<QString, QString> env;
        if (useOption)
            arguments << "--settings-path" << root.filePath("fromOption");
        if (useEnvironment)
            env.insert("TESSELO_HOST_SETTINGS_PATH", root.filePath("fromEnvironment"));
        const Run result = run(arguments, env);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains("settings in " + root.filePath(expectedFolder)),
                 qPrintable(result.err));
        QVERIFY(QFile::exists(root.filePath(expectedFolder + "/tesselo-host.ini")));
        // Exactly one folder may exist: when both sources are given, the folder from the
        // environment must not even be created.
        QCOMPARE(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{expectedFolder});
    }

    void screenshotShowsTheWindow()
    {
        const QString file = m_settings.filePath("shot.png");
        // No --quit-after is passed: the host has to exit by itself once the picture is taken, or
        // run() gives up after 60 seconds and returns -1.
        const Run result = run({"--settings-path", m_settings.path(), "--screenshot", file});
        QCOMPARE(result.exitCode, 0);
        const QImage image(file);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 400 && image.height() >= 300);
    }

    void themeOptionSetsTheChatBackgroundAndThePalette_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << true;
    }

    void themeOptionSetsTheChatBackgroundAndThePalette()
    {
        QFETCH(QString, theme);
        QFETCH(bool, dark);

        // Each theme gets its own file, so the second row cannot read the picture left by the
        // first.
        const QString file = m_settings.filePath(theme + ".png");
        const Run result = run({"--settings-path",
                                m_settings.path(),
                                "--log-to-stderr",
                                "--theme",
                                theme,
                                "--screenshot",
                                file});
        QCOMPARE(result.exitCode, 0);
        const QRegularExpression line("Colour theme " + theme + "; chat background (#[0-9a-f]{6})");
        const QRegularExpressionMatch match = line.match(result.err);
        QVERIFY2(match.hasMatch(), qPrintable(result.err));
        // Lightness runs from 0 to 255 and is split at 128: a background of #1e1e1e has 30 and
        // counts as dark, #ffffff has 255 and counts as light.
        QCOMPARE(QColor(match.captured(1)).lightness() < 128, dark);

        // The whole window is drawn with the theme's palette.
        const QImage image(file);
        QVERIFY(!image.isNull());
        qint64 sum = 0;
        qint64 count = 0;
        // Samples every seventh pixel in both directions, about one in 49: a 700 by 490 picture
        // gives 100 * 70 = 7000 samples. A picture that loaded has at least the pixel at 0, 0, so
        // count is not zero in the division below.
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7) {
                sum += image.pixelColor(x, y).lightness();
                ++count;
            }
        }
        QCOMPARE(sum / count < 128, dark);
    }

    void themeOptionIsListedAndAnUnknownThemeRefused()
    {
        QVERIFY(run({"--help"}).out.contains("--theme <name>"));
        // An unknown theme must end the host with exit code 2 without any request to quit, instead
        // of falling back to a default.
        const Run result = run({"--settings-path", m_settings.path(), "--theme", "blue"});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("--theme is light or dark, not \"blue\""),
                 qPrintable(result.err));
    }

    void terminationRequestClosesTheWindowCleanly()
    {
        // A fresh folder, so that the settings file found at the end can only come from this run.
        QTemporaryDir settings;
        QVERIFY(settings.isValid());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(TESSELO_HOST_EXE, {"--settings-path", settings.path(), "--log-to-stderr"});
        QVERIFY(process.waitForStarted(30000));
        QByteArray err;
        // The macro evaluates its expression repeatedly, so each pass appends the new output to
        // err. That way a message split over two reads is still found, and a later evaluation
        // stays true. Waiting for it makes sure the host is well into its start before it is asked
        // to stop.
        QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("Loaded plug-in"),
                                 30000);
        // Sends SIGTERM on Unix. Left to its default action the signal would kill the process,
        // which QProcess reports as a crash; the normal exit below shows that the host handled it.
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // Closing the window saved its state.
        QVERIFY(QFile::exists(settings.filePath("tesselo-host.ini")));
    }

    // Settings that cannot be written would be lost at exit: the host says so once, at start,
    // in General Messages (here on stderr). As root a read-only folder takes writes all the
    // same, so the folder is made impossible, or every write fails past a size limit.
    void settingsThatCannotBeWrittenAreReportedOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a file where the folder should be") << "under a file";
        QTest::newRow("no byte can be written") << "size limit";
        // The control case: the same run with a usable folder must not print the message.
        QTest::newRow("writable") << "";
    }

    void settingsThatCannotBeWrittenAreReportedOnce()
    {
        QFETCH(QString, how);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QString folder = root.filePath("settings");
        // A path below a regular file cannot be created by any user. The block also closes the
        // blocker before the host starts.
        if (how == "under a file") {
            QFile blocker(root.filePath("blocker"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            folder = root.filePath("blocker/settings");
        }
        const Run result = run({"--settings-path", folder, "--log-to-stderr", "--quit-after", "0"},
                               {},
                               how == "size limit");
        QCOMPARE(result.exitCode, 0);
        // Counting catches silence as well as repetition: 1 is expected for the two failing rows
        // and 0 for the writable one. The exit code is 0 in all three.
        const int said = int(result.err.count("cannot be written: changes will be lost at exit"));
        QVERIFY2(said == (how.isEmpty() ? 0 : 1), qPrintable(result.err));
    }

    void missingProjectFolderIsReported()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString missing = root.filePath("no-such-project");
        const Run result = run({"--settings-path",
                                m_settings.path(),
                                "--log-to-stderr",
                                "--quit-after",
                                "0",
                                "--project",
                                missing});
        // A missing project is reported but does not count as a failed start.
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains("Could not open the project " + missing),
                 qPrintable(result.err));
    }

    void openOptionOpensEachFileAndReportsTheOnesThatCannotBe()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const char *name : {"one.cpp", "two.txt"}) {
            QFile file(root.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("int x;\n");
        }
        const QString missing = root.filePath("missing.cpp");
        // The missing file stands between two good ones, so the option after a failure is put to
        // the test too.
        const Run result = run({"--settings-path",
                                m_settings.path(),
                                "--log-to-stderr",
                                "--quit-after",
                                "0",
                                "--open",
                                root.filePath("one.cpp"),
                                "--open",
                                missing,
                                "--open",
                                root.filePath("two.txt")});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(
            result.err.contains("Could not open \"" + missing + "\": the file does not exist."),
            qPrintable(result.err));
        // The closing quote is part of the search because the error message puts the path in
        // quotes; the name printed elsewhere without one does not fail the test.
        QVERIFY2(!result.err.contains("one.cpp\""), qPrintable(result.err));
        QVERIFY2(!result.err.contains("two.txt\""), qPrintable(result.err));
    }

    // Text that is not a number is refused with exit code 2, as an unknown theme is.
    void badNumberIsRefused()
    {
        const Run result = run({"--settings-path", m_settings.path(), "--quit-after", "soon"});
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.err.contains("--quit-after needs a number of milliseconds, not \"soon\""));
    }

private:
    // Shared by the tests, so settings saved by one run are there for the next; the screenshots
    // are written here too. The folder is removed when the test object is destroyed.
    QTemporaryDir m_settings;
};

// The test process itself opens no window, and QImage and QColor work without a GUI application,
// so a core application is enough.
QTEST_GUILESS_MAIN(tst_HostApp)

#include "tst_hostapp.moc"
