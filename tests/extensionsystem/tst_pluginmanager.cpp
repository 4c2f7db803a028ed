/*
 * Runs the host's plug-in manager on small test plug-ins and on the real Tesselo plug-in, checking
 * which are loaded or refused, the order of their hooks, the bounded shutdown and the comparison
 * of versions. Two records are kept: hookLog takes the info messages of the process through a
 * message handler and is emptied before each test, while a Host takes the lines its manager
 * writes, split by whether they flash. A test first builds a Host, which creates the manager and
 * sets its paths, then loads, and where it goes further starts the delayed initialisation and
 * shuts down, in that order.
 */
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/host/mainwindow.h>
#include <coreplugin/host/outputpanearea.h>
#include <extensionsystem/iplugin.h>
#include <extensionsystem/pluginmanager.h>
#include <languageclient/client.h>
#include <languageclient/languageclientmanager.h>

#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ExtensionSystem;

namespace {

// Collects the test plug-ins' hook announcements ("<name>: <hook>").
QStringList hookLog;
// The handler in place before collectHooks, put back by cleanupTestCase. It goes on receiving
// warnings and the other types, so Qt Test still reports them.
QtMessageHandler previousHandler = nullptr;

// Info messages stop here and are not passed on, whoever sent them. Besides the hooks, hookLog can
// therefore hold lines from a logging category, which one test relies on.
void collectHooks(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtInfoMsg)
        hookLog << message;
    else if (previousHandler)
        previousHandler(type, context, message);
}

// Each test plug-in has a folder of its own, so a test picks its plug-ins by listing folders as
// search paths.
QString testPluginDir(const QString &name)
{
    return QString(TEST_PLUGINS_DIR) + '/' + name;
}

// One plug-in manager with its lines collected, the way the host runs it.
struct Host
{
    // Connected before the paths are set, so a line written from then on is caught. The lambda
    // keeps the address of this Host, so a Host must stay where it was built and not be moved.
    explicit Host(const QStringList &paths)
    {
        QObject::connect(
            manager.get(), &PluginManager::messageWritten, [this](const QString &line, bool flash) {
                (flash ? flashed : silent) << line;
            });
        PluginManager::setPluginPaths(paths);
    }

    std::unique_ptr<PluginManager> manager = std::make_unique<PluginManager>();
    QStringList silent;
    QStringList flashed;
};

// The files mapped into this process, one a line (empty where the system does not tell).
QString mappedLibraries()
{
    // Linux lists the path of each mapped file here, so searching the text for a library's path
    // tells whether that library is loaded now.
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(maps.readAll());
}

// Null for no plug-in as well as for several, so the callers' check of the pointer also proves
// that exactly one was found.
PluginSpec *onlySpec()
{
    const QList<PluginSpec *> specs = PluginManager::plugins();
    return specs.size() == 1 ? specs.first() : nullptr;
}

} // namespace

class tst_PluginManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must come before the first load, since a test plug-in announces itself while its library
        // is being loaded.
        previousHandler = qInstallMessageHandler(collectHooks);
        // The real plug-in's chat scene, drawn without a GPU.
        qputenv("QT_QUICK_BACKEND", "software");
        QVERIFY(m_junkDir.isValid());
        // Named like a library but holding plain text, for the row that expects a file to be
        // refused as no Qt plug-in library. The file is closed, and so written out, at the end of
        // this function.
        QFile junk(m_junkDir.filePath("libjunk.so"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("this is no shared library\n");
    }

    // Qt Test calls this before each data row too, so a row never sees the hooks of the one
    // before.
    void init() { hookLog.clear(); }

    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // The reason is a fragment that must occur in the error text, not the whole text. Rows that
    // load leave it empty, as it is read only for refused plug-ins.
    void pluginIsLoadedOrRefusedWithReason_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("reason");

        QTest::newRow("all host components at 15.0.0") << testPluginDir("good") << true << "";
        QTest::newRow("older dependency version is satisfied")
            << testPluginDir("olderdependency") << true << "";
        QTest::newRow("dependency the host does not provide")
            << testPluginDir("unknowndependency") << false
            << "it depends on \"debugger\", which this host does not provide";
        // Only the last part differs, 10 against 0, and that is enough for a refusal. The row
        // above with an older dependency shows that the opposite direction is accepted.
        QTest::newRow("dependency on a newer host")
            << testPluginDir("newerdependency") << false
            << "it depends on \"core\" 15.0.10, but this host provides 15.0.0";
        QTest::newRow("malformed own version")
            << testPluginDir("badversion") << false
            << "its version \"one point oh\" is not a valid version";
        QTest::newRow("class is no IPlugin")
            << testPluginDir("notiplugin") << false << "is not an ExtensionSystem::IPlugin";
        QTest::newRow("initialisation reports failure")
            << testPluginDir("failinginit") << false
            << "its initialisation failed: the test says no";
        QTest::newRow("library that cannot be loaded")
            << testPluginDir("unresolved") << false << "the library could not be loaded";
        QTest::newRow("file is no library")
            << m_junkDir.path() << false << "it is not a Qt plug-in library";
    }

    void pluginIsLoadedOrRefusedWithReason()
    {
        QFETCH(QString, folder);
        QFETCH(bool, loaded);
        QFETCH(QString, reason);

        Host host({folder});
        PluginManager::loadPlugins();

        PluginSpec *spec = onlySpec();
        QVERIFY(spec);
        if (loaded) {
            QVERIFY2(!spec->hasError(), qPrintable(spec->errorString()));
            // Loading ends at Initialized. Running is reached only after the delayed
            // initialisation, which this test does not start.
            QCOMPARE(spec->state(), PluginSpec::Initialized);
            QVERIFY(spec->plugin());
            QVERIFY(host.flashed.isEmpty());
            // The expected side is made canonical, so a build folder reached through a symbolic
            // link still compares equal.
            QCOMPARE(spec->location().toString(), QFileInfo(folder).canonicalFilePath());
            // Without a "CompatVersion" a plug-in stands in only for its own version.
            QCOMPARE(spec->compatVersion(), spec->version());
            const QString expected
                = QString("Loaded plug-in %1 %2 from %3")
                      .arg(spec->name(), spec->version(), spec->filePath().toUserOutput());
            QVERIFY2(host.silent.contains(expected), qPrintable(host.silent.join('\n')));
        } else {
            QVERIFY(spec->hasError());
            QVERIFY2(spec->errorString().contains(reason), qPrintable(spec->errorString()));
            // Relies on the order of the states in the enumeration: a refused plug-in may have
            // stopped at any stage before Initialized.
            QVERIFY(spec->state() < PluginSpec::Initialized);
            // Reported once, flashing, naming the library and the reason; never as loaded.
            QCOMPARE(host.flashed.size(), 1);
            QVERIFY(host.flashed.first().contains(spec->filePath().toUserOutput()));
            QVERIFY2(host.flashed.first().contains(reason), qPrintable(host.flashed.first()));
            for (const QString &line : std::as_const(host.silent))
                QVERIFY(!line.startsWith("Loaded plug-in"));
        }
        // The metadata was read without loading the library: a refused plug-in's code never
        // ran, except that of the one that failed its own initialisation.
        if (!loaded && !folder.endsWith("failinginit"))
            QVERIFY2(hookLog.isEmpty(), qPrintable(hookLog.join('\n')));
    }

    // A Qt plug-in library of another interface, as a plug-in may carry a library it loads
    // itself, is no plug-in of the host's: not listed, not loaded, no complaint, nothing in
    // General Messages; a line in the plug-in manager's log category.
    void aQtPluginOfAnotherInterfaceIsPassedOver()
    {
        QLoggingCategory::setFilterRules("tesselo.host.plugins.info=true");
        // Filter rules apply to the whole process. The guard resets them even when a failed check
        // returns early, so later tests do not find extra lines in hookLog.
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules({}); });
        // The foreign library's folder comes first, so the test also shows that passing it over
        // does not end the search.
        Host host({testPluginDir("wrongiid"), testPluginDir("good")});
        PluginManager::loadPlugins();
        QCOMPARE(PluginManager::plugins().size(), 1);
        QCOMPARE(PluginManager::plugins().first()->name(), QString("Good"));
        QVERIFY2(host.flashed.isEmpty(), qPrintable(host.flashed.join('\n')));
        const QString passedOver
            = QString("Passed over %1: its interface id is "
                      "\"org.example.SomeOtherHost\", not "
                      "\"org.qt-project.Qt.QtCreatorPlugin\"")
                  .arg(
                      QFileInfo(testPluginDir("wrongiid") + "/libwrongiid.so").canonicalFilePath());
        // The handler receives the bare message, with the category only in the context, so the
        // line can be compared as a whole.
        QVERIFY2(hookLog.contains(passedOver), qPrintable(hookLog.join('\n')));
        QVERIFY2(host.silent.filter("wrongiid").isEmpty(), qPrintable(host.silent.join('\n')));
        // The load marker is a static object of the library and would speak up on loading, even if
        // no plug-in object were ever created.
        QVERIFY2(hookLog.filter("wrongiid: library loaded").isEmpty(),
                 qPrintable(hookLog.join('\n')));
    }

    void refusedPluginDoesNotStopTheOthers()
    {
        // The two refused plug-ins stand before the good one. All three stay listed, two lines
        // flash, one for each refusal, and one plug-in is loaded.
        Host host({testPluginDir("unknowndependency"),
                   testPluginDir("newerdependency"),
                   testPluginDir("good")});
        PluginManager::loadPlugins();
        QCOMPARE(PluginManager::plugins().size(), 3);
        QCOMPARE(host.flashed.size(), 2);
        QCOMPARE(PluginManager::loadedPlugins().size(), 1);
        QCOMPARE(PluginManager::loadedPlugins().first()->name(), QString("Good"));
    }

    void secondPluginWithSameIdIsRefused()
    {
        // Declared before the Host and therefore destroyed after it, so the copied library's
        // folder outlasts the manager.
        QTemporaryDir copyDir;
        QVERIFY(copyDir.isValid());
        const QString original = testPluginDir("good") + "/libgood.so";
        QVERIFY(QFile::copy(original, copyDir.filePath("libgood.so")));

        Host host({testPluginDir("good"), copyDir.path()});
        PluginManager::loadPlugins();
        QCOMPARE(PluginManager::loadedPlugins().size(), 1);
        QCOMPARE(host.flashed.size(), 1);
        QVERIFY2(host.flashed.first().contains("a plug-in with the id \"good\" is already loaded"),
                 qPrintable(host.flashed.first()));
    }

    void hooksRunOnceEachInOrder()
    {
        {
            // The inner block destroys the manager before the log is compared, so a hook run a
            // second time by its destruction would show up as well.
            Host host({testPluginDir("good")});
            PluginManager::loadPlugins();
            // Delayed initialisation waits for the event loop.
            PluginManager::startDelayedInitialize();
            hookLog.removeAll("good: library loaded");
            QCOMPARE(hookLog, QStringList({"good: initialize", "good: extensionsInitialized"}));

            // Created after the start and still in time, because the signal can come only once
            // wait() runs the event loop.
            QSignalSpy done(host.manager.get(), &PluginManager::initializationDone);
            QVERIFY(done.wait(10000));
            QCOMPARE(onlySpec()->state(), PluginSpec::Running);
            // The repeated start here and the second shutdown below must do nothing; a hook run
            // twice would break the exact list at the end.
            PluginManager::startDelayedInitialize();
            PluginManager::shutdown();
            // The spec can still be found after shutdown and records that its plug-in object is
            // gone.
            QCOMPARE(onlySpec()->state(), PluginSpec::Deleted);
            PluginManager::shutdown();
        }
        // The library may stay mapped from an earlier test, so its load is not always seen.
        hookLog.removeAll("good: library loaded");
        QCOMPARE(hookLog,
                 QStringList({"good: initialize",
                              "good: extensionsInitialized",
                              "good: delayedInitialize",
                              "good: aboutToShutdown",
                              "good: destroyed"}));
    }

    // Both numbers are milliseconds, and finishAfter becomes the "shutdownDelay" of the plug-in.
    // In the last row 30000 lies far beyond the bound of 200, so the plug-in is deleted first and
    // its pending timer never fires.
    void asynchronousShutdownIsAwaitedWithinBound_data()
    {
        QTest::addColumn<int>("finishAfter");
        QTest::addColumn<int>("bound");
        QTest::addColumn<bool>("finishes");

        QTest::newRow("finishes inside the hook") << 0 << 60000 << true;
        QTest::newRow("finishes from the event loop") << 50 << 60000 << true;
        QTest::newRow("never finishes") << -1 << 200 << false;
        QTest::newRow("finishes after the bound") << 30000 << 200 << false;
    }

    void asynchronousShutdownIsAwaitedWithinBound()
    {
        QFETCH(int, finishAfter);
        QFETCH(int, bound);
        QFETCH(bool, finishes);

        Host host({testPluginDir("good")});
        PluginManager::setShutdownTimeout(bound);
        PluginManager::loadPlugins();
        PluginSpec *spec = onlySpec();
        QVERIFY(spec && spec->plugin());
        // The hook reads this property at shutdown, so it must be set while the plug-in object
        // exists. Without it the hook would report a synchronous shutdown and nothing would be
        // awaited.
        spec->plugin()->setProperty("shutdownDelay", finishAfter);

        PluginManager::shutdown();

        // Whatever happened, the plug-in is gone once shutdown() returns.
        QCOMPARE(spec->state(), PluginSpec::Deleted);
        QCOMPARE(hookLog.last(), QString("good: destroyed"));
        const bool finished = hookLog.contains("good: asynchronousShutdownFinished");
        QCOMPARE(finished, finishes);
        // When it finishes in time the log ends with aboutToShutdown,
        // asynchronousShutdownFinished, destroyed. The last two are neighbours, so their positions
        // differ by exactly one, whether or not a load line came first.
        if (finishes) {
            QVERIFY2(host.flashed.isEmpty(), qPrintable(host.flashed.join('\n')));
            // It finished before the plug-in object was deleted.
            QCOMPARE(hookLog.indexOf("good: asynchronousShutdownFinished"),
                     hookLog.indexOf("good: destroyed") - 1);
        } else {
            // Comparing the whole list also proves that the complaint is made once, and that it
            // names the bound that was set, 200 here.
            QCOMPARE(host.flashed,
                     QStringList(QString("Plug-in Good did not finish shutting down within %1 "
                                         "ms; the host exits anyway.")
                                     .arg(bound)));
        }
    }

    void realTesseloPluginLoadsAndRunsItsHooks()
    {
        // The window exists before the plug-in is loaded; its output pane area and About text are
        // used below.
        auto window = std::make_unique<Core::Internal::MainWindow>();
        Host host({TESSELO_PLUGIN_DIR});
        PluginManager::loadPlugins();

        // Searched by name, so other plug-ins in the folder would not matter. If it is missing,
        // the flashed lines give the reason in the failure message.
        PluginSpec *spec = nullptr;
        for (PluginSpec *candidate : PluginManager::plugins()) {
            if (candidate->name() == "Tesselo")
                spec = candidate;
        }
        QVERIFY2(spec, qPrintable(host.flashed.join('\n')));
        QVERIFY2(!spec->hasError(), qPrintable(spec->errorString()));
        QCOMPARE(spec->filePath().fileName(), QString("libTesselo.so"));
        QCOMPARE(spec->iid(), QString("org.qt-project.Qt.QtCreatorPlugin"));
        QCOMPARE(spec->className(), QString("TesseloPlugin"));
        QCOMPARE(spec->id(), QString("tesselo"));
        QCOMPARE(spec->version(), QString("0.4.3"));
        QCOMPARE(spec->vendor(), QString("Tesselo"));
        QCOMPARE(spec->license(), QString("MIT"));
        QVERIFY(spec->documentationUrl().isEmpty());
        QVERIFY(spec->description().startsWith("Tesselo is an AI-powered coding assistant"));
        QStringList dependencies;
        for (const PluginDependency &dependency : spec->dependencies())
            dependencies << dependency.id + ' ' + dependency.version;
        QCOMPARE(dependencies,
                 QStringList({"core 15.0.0",
                              "languageclient 15.0.0",
                              "texteditor 15.0.0",
                              "projectexplorer 15.0.0"}));
        // The metadata holds the bare class name, checked above, while the meta object of the
        // created plug-in gives it with its namespaces.
        QCOMPARE(spec->plugin()->metaObject()->className(), "Tesselo::Internal::TesseloPlugin");
        QVERIFY(host.silent.contains("Loaded plug-in Tesselo 0.4.3 from "
                                     + spec->filePath().toUserOutput()));

        // Help > About lists it.
        QVERIFY(Core::Internal::MainWindow::aboutText().contains("Tesselo 0.4.3"));

        // Initialisation registered the request action.
        QCOMPARE(spec->state(), PluginSpec::Initialized);
        // The pointer is used again after shutdown, so the command has to outlive the plug-in;
        // only its action goes away, which makes it inactive.
        Core::Command *command = Core::ActionManager::command("Tesselo.RequestSuggestion");
        QVERIFY(command);
        QVERIFY(command->isActive());

        // The chat's Qt Quick view is a library of its own beside the plug-in's, passed over by
        // the plug-in manager and loaded only when a chat is first shown.
        const QString chatViewLibrary = spec->location().toString() + "/libTesseloChatView.so";
        // Checked first, so that the library not being mapped below cannot simply mean that its
        // path is wrong.
        QVERIFY(QFile::exists(chatViewLibrary));
        // Both checks have to come before the pane is shown, as showing it loads these libraries.
        // They pass on an empty map too, but the matching checks after showing would then fail.
        QVERIFY2(!mappedLibraries().contains("/libQt6Quick.so"), qPrintable(mappedLibraries()));
        QVERIFY(!mappedLibraries().contains(chatViewLibrary));
        window->outputPaneArea()->showPane("TesseloChat");
        QWidget *pane = window->outputPaneArea()->pane("TesseloChat");
        QVERIFY(pane);
        QWidget *chat = pane->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(chat);
        // Asked by class name, so the test needs no link to the Qt Quick widget library. Such a
        // link would map Qt Quick at program start and break the check above.
        QVERIFY2(chat->inherits("QQuickWidget"), chat->metaObject()->className());
        QVERIFY(mappedLibraries().contains(chatViewLibrary));
        QVERIFY(mappedLibraries().contains("/libQt6Quick.so"));

        PluginManager::startDelayedInitialize();
        QSignalSpy done(host.manager.get(), &PluginManager::initializationDone);
        QVERIFY(done.wait(10000));
        QCOMPARE(spec->state(), PluginSpec::Running);

        // The delayed initialisation made the completion client. The plug-in waits for it to
        // go, which it does once the host ends its language clients, as tesselo-host does on
        // the way out: well within the timeout, and without a complaint.
        const QList<LanguageClient::Client *> clients
            = LanguageClient::LanguageClientManager::clients();
        // The list is a local copy, so the loop below is not disturbed when clients leave the
        // manager's own list. Its pointers are not used once shutdown has run.
        QCOMPARE(clients.size(), 1);
        // Runs the event loop until the client has started, so the shutdown below meets a working
        // client.
        QTRY_VERIFY(clients.first()->reachable());
        PluginManager::setShutdownTimeout(60000);
        for (LanguageClient::Client *client : clients)
            LanguageClient::LanguageClientManager::shutdownClient(client);
        PluginManager::shutdown();
        QVERIFY(LanguageClient::LanguageClientManager::clients().isEmpty());
        QCOMPARE(spec->state(), PluginSpec::Deleted);
        QVERIFY2(host.flashed.isEmpty(), qPrintable(host.flashed.join('\n')));
        // Its action went with the plug-in object.
        QVERIFY(!command->isActive());

        // The window is destroyed before the manager. Left to the end of the scope it would be the
        // other way round, as the Host was declared later.
        window.reset();
        host.manager.reset();
    }

    // The result is the sign of a against b: 1 when a is newer, -1 when it is older, 0 when they
    // are equal.
    void versionsCompareNumerically_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");

        QTest::newRow("equal") << "15.0.0"
                               << "15.0.0" << 0;
        QTest::newRow("missing parts are zero") << "15"
                                                << "15.0.0" << 0;
        // 10 is more than 9 as a number, while a comparison of the texts would put "15.0.10" first
        // because "1" sorts before "9".
        QTest::newRow("numeric, not textual") << "15.0.10"
                                              << "15.0.9" << 1;
        // The first part decides, 9 against 15, whatever follows; as text, "9.9.9" would come out
        // as the newer one.
        QTest::newRow("major wins") << "9.9.9"
                                    << "15.0.0" << -1;
        QTest::newRow("patch suffix") << "15.0.0_1"
                                      << "15.0.0" << 1;
    }

    // Each pair is also compared the other way round and must give the negated result, so each row
    // tests both directions.
    void versionsCompareNumerically()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(PluginManager::compareVersions(a, b), result);
        QCOMPARE(PluginManager::compareVersions(b, a), -result);
    }

private:
    // A member, so the folder with the junk file lasts from initTestCase through all the tests; it
    // is removed together with the test object.
    QTemporaryDir m_junkDir;
};

// Creates the application object that the main window test needs for its widgets and the shutdown
// tests for their timers.
QTEST_MAIN(tst_PluginManager)

#include "tst_pluginmanager.moc"
