// tesselo-host: opens the IDE window and loads the plug-ins found on its plug-in path.

#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/host/mainwindow.h>
#include <coreplugin/host/messagelog.h>
#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <extensionsystem/pluginmanager.h>
#include <languageclient/client.h>
#include <languageclient/languageclientmanager.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/host/projectsettingsdialog.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <texteditor/texteditor.h>
#include <utils/theme/theme.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace Core;
using namespace ExtensionSystem;

namespace {

// The handler writes to end 0 and the notifier reads end 1. The pair sits at file scope because a
// signal handler receives only the signal number and cannot be handed a pointer to it.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls, allocation and widget access are not allowed. It
// therefore does a single write(), which is async-signal-safe, and leaves the closing of the
// window to the event loop.
void forwardSignal(int)
{
    // The value of the byte carries no meaning; its arrival is the message, so SIGINT and SIGTERM
    // are handled alike.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// Ctrl+C or a termination request closes the window the normal way, so plug-ins still get
// their shut-down hooks and settings are saved.
void closeOnTerminationSignals(QWidget *window)
{
    // The pair must exist before the handlers are installed below, since they write to it. If it
    // cannot be made, the function returns early and both signals keep the effect they had before.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    // The window is the notifier's parent, so the notifier goes away with it and cannot call
    // close() on a deleted window.
    auto notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte;
        // The byte has to be taken out, or the socket stays readable and the notifier fires again
        // on each turn of the event loop. A second signal adds a second byte and so causes another
        // activation.
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
        window->close();
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, a signal arriving during a blocking read or write elsewhere in the
    // process could make that call fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// File > Open Project... and a Project menu (before Window) for the open projects' settings.
void addProjectActions(QWidget *window)
{
    ActionBuilder(window, "ProjectExplorer.OpenProject")
        .setText(QApplication::translate("tesselo-host", "&Open Project..."))
        .setDefaultKeySequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O))
        .addToContainer(Constants::M_FILE, Constants::G_FILE_OPEN)
        .addOnTriggered(window,
                        [window] { ProjectExplorer::Internal::showOpenProjectDialog(window); });

    // The menu has to be registered under the id "Project" before the settings action below asks
    // to be added to the container of that name.
    ActionContainer *projectMenu = ActionManager::createMenu("Project");
    projectMenu->menu()->setTitle(QApplication::translate("tesselo-host", "&Project"));
    ActionManager::actionContainer(Constants::MENU_BAR)
        ->addMenu(ActionManager::actionContainer(Constants::M_WINDOW), projectMenu);
    ActionBuilder(window, "ProjectExplorer.ProjectSettings")
        .setText(QApplication::translate("tesselo-host", "Project &Settings..."))
        .addToContainer("Project")
        .addOnTriggered(window, [window] {
            ProjectExplorer::Internal::showProjectSettingsDialog(nullptr, window);
        });
}

// Why the settings would not reach the disk at exit, or nothing. The settings store writes a
// new file beside the old one and renames it, so the folder must take a file with something in
// it: opening one is not enough (a full disk or a file size limit fails only the write).
QString settingsWriteProblem()
{
    // Returns a reason fit for showing to the user, or an empty string when a write worked. The
    // checks go from folder to file to a real write, so the first obstacle is the one reported.
    const QFileInfo file(ICore::settings()->fileName());
    // mkpath() also succeeds when the folder is already there, so a first start and a later one
    // both pass here.
    if (!QDir().mkpath(file.absolutePath()))
        return "its folder cannot be made";
    // Existence is tested first because on a first start there is no file yet, and that is not a
    // problem.
    if (file.exists() && !ICore::settings()->isWritable())
        return "the file is read-only";
    // The probe lies in the settings file's own folder, so it meets the same permissions and the
    // same disk. The X's are replaced to give an unused name, and the file is removed when the
    // object goes out of scope.
    QTemporaryFile probe(file.absolutePath() + "/.tesselo-host-write-check-XXXXXX");
    const QByteArray bytes(512, '#');
    // write() may only fill Qt's buffer, so flush() is needed to bring out an error such as a full
    // disk. Evaluation stops at the first failing step, and errorString() then describes that
    // step.
    if (!probe.open() || probe.write(bytes) != bytes.size() || !probe.flush())
        return probe.errorString();
    return {};
}

} // namespace

// Order matters throughout: options are settled before the plug-in manager and window exist,
// plug-ins load into an existing window, and the end takes things down as shutdown, window,
// libraries. Exit status is 2 for a bad number or theme, 1 for a failed screenshot, otherwise the
// event loop's code.
int main(int argc, char *argv[])
{
    // Printing help or the version needs no window: do not let a missing display stop it.
    for (int i = 1; i < argc; ++i) {
        // The arguments are scanned by hand because the platform is chosen in the QApplication
        // constructor, before the parser can run. A QT_QPA_PLATFORM that the user has set to
        // something is left alone.
        const QByteArray arg(argv[i]);
        if ((arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v"
             || arg == "--version")
            && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("tesselo-host");
    QApplication::setOrganizationName("Tesselo");
    QApplication::setApplicationVersion(PluginManager::hostVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Tesselo Host: an IDE window that loads plug-ins made for the platform version "
        + PluginManager::hostVersion() + ".");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption pluginPathOption(
        "plugin-path",
        "Also look for plug-ins in <dir> (may be given several times). The folder \"plugins\" "
        "beside the executable is always searched.",
        "dir");
    const QCommandLineOption settingsPathOption(
        "settings-path",
        "Keep settings and user files in <dir> (default: $TESSELO_HOST_SETTINGS_PATH, else "
        "tesselo-host in the user's config folder).",
        "dir");
    const QCommandLineOption logOption(
        "log-to-stderr",
        "Also write every General Messages line to stderr (or set TESSELO_HOST_LOG_STDERR=1).");
    const QCommandLineOption projectOption("project", "Open the folder <dir> as a project.", "dir");
    const QCommandLineOption openOption(
        "open", "Open <file> in an editor (may be given several times).", "file");
    const QCommandLineOption screenshotOption(
        "screenshot",
        "Once start-up is done, save a picture of the window to <file> and exit.",
        "file");
    const QCommandLineOption quitAfterOption("quit-after", "Exit after <ms> milliseconds.", "ms");
    const QCommandLineOption themeOption(
        "theme", "Use the colour theme <name>: light or dark (default: the desktop's).", "name");
    const QCommandLineOption shutdownTimeoutOption(
        "shutdown-timeout",
        "Wait at most <ms> milliseconds for plug-ins to finish shutting down (default 5000).",
        "ms");
    parser.addOptions({pluginPathOption,
                       settingsPathOption,
                       logOption,
                       projectOption,
                       openOption,
                       screenshotOption,
                       quitAfterOption,
                       shutdownTimeoutOption});
    parser.addOption(themeOption);
    // process() ends the program itself after help, version or an unknown option, so nothing below
    // runs in those cases.
    parser.process(app);

    // Leaves the result untouched and returns true when the option is absent, so the caller's
    // default stands. For example, "--quit-after=250" stores 250, while "--quit-after=2s" and
    // "--quit-after=-5" print the message and return false.
    auto numberOption = [&parser](const QCommandLineOption &option, int *result) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        *result = parser.value(option).toInt(&ok);
        // toInt() yields 0 for text it cannot parse, so the flag is needed to tell that from a
        // real 0, which is accepted.
        if (!ok || *result < 0) {
            std::fprintf(stderr,
                         "tesselo-host: --%s needs a number of milliseconds, not \"%s\"\n",
                         qPrintable(option.names().constFirst()),
                         qPrintable(parser.value(option)));
            return false;
        }
        return true;
    };
    // -1 means the option was not given. It cannot come from the command line, because
    // numberOption refuses negative values.
    int quitAfter = -1;
    int shutdownTimeout = 5000;
    if (!numberOption(quitAfterOption, &quitAfter)
        || !numberOption(shutdownTimeoutOption, &shutdownTimeout))
        return 2;

    if (parser.isSet(themeOption)) {
        const QString theme = parser.value(themeOption);
        if (!Utils::Theme::builtInThemes().contains(theme)) {
            std::fprintf(
                stderr, "tesselo-host: --theme is light or dark, not \"%s\"\n", qPrintable(theme));
            return 2;
        }
        // A style that draws with the palette, whatever the desktop's style would do.
        QApplication::setStyle("Fusion");
        Utils::setCreatorTheme(theme);
    }

    // Set before the plug-in manager and window are built and before the settings file is first
    // asked for below.
    if (parser.isSet(settingsPathOption))
        Host::setSettingsPath(parser.value(settingsPathOption));
    if (parser.isSet(logOption))
        Host::setLogToStderr(true);

    // Lives on main's stack, so it outlasts the window and the unloading of the plug-ins. The
    // connection is made before loadPlugins() so that messages written while loading are received.
    PluginManager pluginManager;
    QObject::connect(
        &pluginManager, &PluginManager::messageWritten, [](const QString &line, bool flash) {
            if (!flash) {
                MessageManager::writeSilently(line);
                return;
            }
            MessageManager::writeFlashing(line);
            // Problems with plug-ins always reach stderr as well.
            if (!Host::logToStderr())
                std::fprintf(stderr, "%s\n", qPrintable(line));
        });
    // The default folder comes first, then the given ones in command-line order, each made
    // absolute against the current directory.
    QStringList pluginPaths{PluginManager::defaultPluginPath()};
    for (const QString &path : parser.values(pluginPathOption))
        pluginPaths << QDir(path).absolutePath();
    PluginManager::setPluginPaths(pluginPaths);
    PluginManager::setShutdownTimeout(shutdownTimeout);

    // Created on the heap because it must be deleted at a set point near the end, between
    // shutdown() and unloadPlugins().
    auto window = new Internal::MainWindow;
    closeOnTerminationSignals(window);
    addProjectActions(window);
    MessageManager::writeSilently(
        QString("Tesselo Host %1; settings in %2")
            .arg(PluginManager::hostVersion(), Host::settingsPath().toUserOutput()));
    MessageManager::writeSilently(
        QString("Colour theme %1; chat background %2")
            .arg(Utils::Theme::creatorTheme()->id().isEmpty() ? QString("of the desktop")
                                                              : Utils::Theme::creatorTheme()->id(),
                 Utils::creatorColor(Utils::Theme::BackgroundColorNormal).name()));
    // A problem here is only a warning: start-up goes on, and the session works with settings that
    // may not be kept.
    if (const QString problem = settingsWriteProblem(); !problem.isEmpty()) {
        MessageManager::writeFlashing(
            QString("The settings file %1 cannot be written: changes will be lost at exit (%2)")
                .arg(QDir::toNativeSeparators(ICore::settings()->fileName()), problem));
    }
    PluginManager::loadPlugins();
    if (parser.isSet(projectOption)) {
        const auto folder
            = Utils::FilePath::fromString(QDir(parser.value(projectOption)).absolutePath());
        if (!ProjectExplorer::Host::openProject(folder))
            MessageManager::writeFlashing("Could not open the project " + folder.toUserOutput());
    }
    // Before the plug-ins' delayed initialisation, which finds the documents already open.
    for (const QString &file : parser.values(openOption))
        EditorManager::openEditor(
            Utils::FilePath::fromString(QDir::current().absoluteFilePath(file)));
    window->show();
    if (TextEditor::TextEditorWidget *editor
        = TextEditor::TextEditorWidget::currentTextEditorWidget())
        editor->setFocus();
    PluginManager::startDelayedInitialize();

    // The screenshot code captures this by reference, which holds because main stays on the stack
    // until after the window, the context of those callbacks, is deleted.
    int exitCode = 0;
    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        QObject::connect(
            &pluginManager, &PluginManager::initializationDone, window, [window, file, &exitCode] {
                // Let the window finish painting what start-up put into it.
                QTimer::singleShot(500, window, [window, file, &exitCode] {
                    // grab() renders the widget itself rather than copying the screen. save()
                    // picks the image format from the file name's suffix and returns false if it
                    // cannot write it.
                    if (window->grab().save(file)) {
                        MessageManager::writeSilently("Saved a screenshot to " + file);
                    } else {
                        std::fprintf(stderr,
                                     "tesselo-host: could not save the screenshot "
                                     "to %s\n",
                                     qPrintable(file));
                        exitCode = 1;
                    }
                    // Reached after success and failure alike, so a failed save still ends the
                    // run, with exitCode telling the caller.
                    window->close();
                });
            });
    }
    // 0 is a valid delay and closes the window as soon as the event loop gets to it. The time
    // counts from here, after the plug-ins were loaded, not from the start of the process.
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, window, &QWidget::close);

    const int loopCode = QApplication::exec();
    // The language-client machinery ends its clients as plug-ins shut down; a plug-in that waits
    // for its client finishes once the client is gone.
    for (LanguageClient::Client *client : LanguageClient::LanguageClientManager::clients())
        LanguageClient::LanguageClientManager::shutdownClient(client);
    PluginManager::shutdown();
    // Widgets the plug-ins handed to the window go before the libraries that made them.
    delete window;
    PluginManager::unloadPlugins();
    // A failed screenshot takes precedence, since the loop itself may well have ended normally
    // with 0.
    return exitCode ? exitCode : loopCode;
}
