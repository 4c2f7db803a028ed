#include "plugin/tesseloplugin.h"

#include "llmcore/prompttemplatemanager.h"
#include "llmcore/providersmanager.h"

#include <core/actionmanager.h>
#include <core/icore.h>
#include <core/mainwindow.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <projectexplorer/projectpanelfactory.h>
#include <projectexplorer/projectsettingsdialog.h>
#include <projectexplorer/projectsettingswidget.h>
#include <utils/pathchooser.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Tesselo::Internal::TesseloPlugin;

namespace {
const char notReady[] = "The Tesselo is not ready. Please check your connection and settings.";
const QKeySequence requestKey(Qt::CTRL | Qt::ALT | Qt::Key_Q);
} // namespace

class TesseloPluginTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<Core::Internal::MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_plugin = std::make_unique<TesseloPlugin>();
        m_plugin->initialize();
    }

    void cleanup()
    {
        m_plugin.reset();
        m_window.reset();
    }

    void guardedMembersStartEmpty()
    {
        TesseloPlugin plugin;
        QVERIFY(!plugin.client);
        QVERIFY(!plugin.chatOutputPane);
        QVERIFY(!plugin.navigationPanel);
        QCOMPARE(plugin.metaObject()->className(), "Tesselo::Internal::TesseloPlugin");
    }

    void initializationRegistersEveryProviderAndTemplate()
    {
        // init() has run initialize(); a second run must leave the same registries behind.
        m_plugin->initialize();
        QCOMPARE(Tesselo::LLMCore::ProvidersManager::instance()->providersNames(),
                 QStringList({"Claude", "LM Studio", "Ollama", "OpenAI Compatible", "OpenRouter"}));
        const auto *templates = Tesselo::LLMCore::PromptTemplateManager::instance();
        QCOMPARE(templates->fimTemplatesNames().size(), 14);
        QCOMPARE(templates->chatTemplatesNames(),
                 QStringList({"Alpaca", "Basic Chat", "ChatML", "Claude Chat",
                              "Claude Code Completion", "Llama 2", "Llama 3", "Ollama Auto Chat"}));
    }

    void requestActionIsRegisteredWithItsShortcut()
    {
        Core::Command *command = Core::ActionManager::command("Tesselo.RequestSuggestion");
        QVERIFY(command);
        QVERIFY(command->isActive());
        QCOMPARE(command->keySequence(), requestKey);
        QAction *action = command->actionForContext();
        QCOMPARE(action->parent(), m_plugin.get());
        QCOMPARE(action->text(), QString("Request Tesselo Suggestion"));
        QCOMPARE(action->toolTip(),
                 QString("Generate Tesselo suggestion at the current cursor position."));
        QVERIFY(!action->icon().isNull());
    }

    void statusBarButtonCarriesTheAction()
    {
        auto button
            = m_window->statusBar()->findChild<QToolButton *>("TesseloRequestSuggestionButton");
        QVERIFY(button);
        QVERIFY(button->isVisible());
        Core::Command *command = Core::ActionManager::command("Tesselo.RequestSuggestion");
        QCOMPARE(button->defaultAction(), command->actionForContext());
        // It sits in the right corner, after every other status-bar widget.
        const int right = button->mapTo(m_window.get(), QPoint(button->width(), 0)).x();
        QVERIFY(right > m_window->width() - 40);
    }

    void requestWithoutClientWarns_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("shortcut") << "shortcut";
        QTest::newRow("status-bar button") << "button";
        QTest::newRow("command") << "command";
    }

    void requestWithoutClientWarns()
    {
        QFETCH(QString, how);
        QTest::ignoreMessage(QtWarningMsg, notReady);
        trigger(how);
    }

    void requestWithClientDoesNotWarn_data() { requestWithoutClientWarns_data(); }

    void requestWithClientDoesNotWarn()
    {
        QFETCH(QString, how);
        QObject client;
        m_plugin->client = &client;
        QTest::failOnWarning(QRegularExpression(QRegularExpression::escape(notReady)));
        trigger(how);
    }

    void delayedInitializeSucceeds() { QVERIFY(m_plugin->delayedInitialize()); }

    void shutdownWithoutClientIsSynchronous()
    {
        QSignalSpy finished(m_plugin.get(),
                            &ExtensionSystem::IPlugin::asynchronousShutdownFinished);
        QCOMPARE(int(m_plugin->aboutToShutdown()), 0);
        QCOMPARE(finished.count(), 0);
    }

    void shutdownWithClientEndsWhenClientIsDestroyed()
    {
        auto client = new QObject;
        m_plugin->client = client;
        QSignalSpy finished(m_plugin.get(),
                            &ExtensionSystem::IPlugin::asynchronousShutdownFinished);
        QCOMPARE(int(m_plugin->aboutToShutdown()), 1);
        // The plug-in neither stops nor deletes the client itself.
        QCOMPARE(finished.count(), 0);
        QVERIFY(m_plugin->client);
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);

        delete client;
        QCOMPARE(finished.count(), 1);
    }

    void destructionDeletesWhatIsStillThere()
    {
        QPointer<QObject> client = new QObject;
        QPointer<QObject> pane = new QObject(m_plugin.get());
        QPointer<QObject> panel = new QObject;
        QPointer<QObject> goneEarly = new QObject;
        m_plugin->client = client;
        m_plugin->chatOutputPane = pane;
        m_plugin->navigationPanel = goneEarly;
        // An object destroyed earlier is not deleted twice.
        delete goneEarly.data();
        m_plugin->navigationPanel = panel;
        delete panel.data();

        m_plugin.reset();
        QVERIFY(!client);
        QVERIFY(!pane);
    }

    void projectPanelKeepsItsRowsAtTheTopAndTakesAFolderStillToBeMade()
    {
        // A user resource folder of this test alone: nothing has made the chat folder yet.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const Utils::FilePath previousHome = Core::ICore::settingsPath();
        Core::ICore::setSettingsPath(home.path());
        const auto restoreHome
            = qScopeGuard([&] { Core::ICore::setSettingsPath(previousHome.toString()); });
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ProjectExplorer::Project *project = ProjectExplorer::ProjectManager::openProject(
            Utils::FilePath::fromString(folder.path()));
        QVERIFY(project);
        const auto closeProject
            = qScopeGuard([project] { ProjectExplorer::ProjectManager::closeProject(project); });

        ProjectExplorer::ProjectPanelFactory *factory = nullptr;
        for (auto candidate : ProjectExplorer::ProjectPanelFactory::factories()) {
            if (candidate->displayName() == "Tesselo")
                factory = candidate;
        }
        QVERIFY(factory);
        ProjectExplorer::ProjectSettingsWidget *widget = factory->createWidget(project);
        std::unique_ptr<QWidget> panel(ProjectExplorer::Internal::createProjectPanel(widget));
        panel->resize(600, 800);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        widget->setUseGlobalSettings(false);

        auto chooser = widget->findChild<Utils::PathChooser *>();
        QCheckBox *enable = nullptr;
        for (QCheckBox *box : widget->findChildren<QCheckBox *>()) {
            if (box->text() == "Enable Tesselo")
                enable = box;
        }
        QVERIFY(chooser && enable);

        // However tall the panel, the path row sits just below the switch.
        const int enableBottom = enable->mapTo(widget, QPoint(0, enable->height())).y();
        const int pathTop = chooser->lineEdit()->mapTo(widget, QPoint()).y();
        QVERIFY2(pathTop - enableBottom < 50, qPrintable(QString::number(pathTop - enableBottom)));

        // A fresh project's chat folder does not exist yet: not an error, and said so.
        QVERIFY(!chooser->filePath().exists());
        QVERIFY(chooser->filePath().isChildOf(Utils::FilePath::fromString(home.path())));
        QVERIFY2(chooser->isValid(), qPrintable(chooser->errorMessage()));
        QCOMPARE(chooser->lineEdit()->toolTip(), QString("The folder will be created."));

        // A file where the folder should be is an error.
        QFile file(folder.filePath("history"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        chooser->lineEdit()->setText(file.fileName());
        QVERIFY(!chooser->isValid());
        QVERIFY(chooser->lineEdit()->toolTip().contains("is not a directory"));
    }

private:
    void trigger(const QString &how)
    {
        if (how == "shortcut") {
            QTest::keySequence(m_window.get(), requestKey);
        } else if (how == "button") {
            auto button
                = m_window->statusBar()->findChild<QToolButton *>("TesseloRequestSuggestionButton");
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            Core::ActionManager::command("Tesselo.RequestSuggestion")->action()->trigger();
        }
    }

    std::unique_ptr<Core::Internal::MainWindow> m_window;
    std::unique_ptr<TesseloPlugin> m_plugin;
};

QTEST_MAIN(TesseloPluginTest)

#include "tst_tesseloplugin.moc"
