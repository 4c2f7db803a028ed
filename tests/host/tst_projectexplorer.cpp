/*
 * Drives the project host, its settings storage and its dialogs through a Qt Test class. The tests
 * open folders below one temporary root, then check what the project manager, the panel factories
 * or a dialog report. Closing the projects after a test resets the open list and the startup
 * project, but stored settings stay, so the order of the tests that share a folder matters. Panel
 * factories and options pages are locals that count as registered while they live. A dialog that
 * blocks its caller is handled by a zero timer queued beforehand, which fires inside the dialog's
 * own event loop.
 */
#include <coreplugin/dialogs/ioptionspage.h>
#include <coreplugin/host/optionsdialog.h>
#include <coreplugin/icore.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/host/projectsettingsdialog.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <projectexplorer/projectpanelfactory.h>
#include <projectexplorer/projectsettingswidget.h>
#include <utils/qtcsettings.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace ProjectExplorer;
using Utils::FilePath;

namespace {

// A panel widget as a plug-in writes one: the subclass says what the panel shows around it.
class PanelWidget final : public ProjectSettingsWidget
{
public:
    using ProjectSettingsWidget::setGlobalSettingsId;
    using ProjectSettingsWidget::setUseGlobalSettingsCheckBoxVisible;
};

// A panel whose widget counts the projects it was made for.
class CountingFactory final : public ProjectPanelFactory
{
public:
    // Constructing the factory is enough to register it. The lambda captures `this`, so the
    // factory must outlive whatever may still ask it for a widget; the name is captured by copy.
    CountingFactory(int priority, const QString &name)
    {
        setPriority(priority);
        setDisplayName(name);
        setCreateWidgetFunction([this, name](Project *project) {
            made.append(project);
            auto widget = new PanelWidget;
            widget->setObjectName(name);
            widget->setUseGlobalSettingsCheckBoxVisible(true);
            auto layout = new QVBoxLayout(widget);
            layout->addWidget(new QLabel(project->displayName()));
            return widget;
        });
    }

    // One entry per widget made, in order and with repeats, so comparing the full list also
    // reveals a widget made too often or for the wrong project.
    QList<Project *> made;
};

// An options page that a project panel can link to.
class GlobalPage final : public Core::IOptionsPage
{
public:
    // The id is the one the link test passes to setGlobalSettingsId(); the two strings must stay
    // equal or the link stays hidden.
    GlobalPage()
    {
        setId("Test.GlobalPage");
        setCategory("Test.Category");
        setDisplayName("Global");
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in `_data` supplies
// the rows for the slot of the same name, which then runs once per row.
class tst_ProjectExplorer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // mkpath() creates missing parents too, so the first entry yields outer, outer/inner and
        // outer/inner/src.
        for (const char *dir : {"outer/inner/src", "outer-sibling", "second", "third"})
            QVERIFY(QDir(m_root.path()).mkpath(dir));
    }

    // Runs after each test and each data row, also when a check failed and the test returned
    // early, so tests need not close what they opened.
    void cleanup() { Host::closeAllProjects(); }

    // The second column is the display name of the expected project, which is its folder's name;
    // an empty string means that no project should be found.
    void projectForFileFindsTheInnermostContainingFolder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("project");

        QTest::newRow("file in outer") << "outer/main.cpp"
                                       << "outer";
        // Both open projects contain this file, so the deeper one has to win.
        QTest::newRow("file deep in inner") << "outer/inner/src/a.cpp"
                                            << "inner";
        QTest::newRow("the folder itself") << "outer"
                                           << "outer";
        // The path starts with the characters of "outer" but is not below that folder; a bare
        // string prefix comparison would wrongly match it.
        QTest::newRow("folder named like a prefix") << "outer-sibling/b.cpp"
                                                    << "";
        QTest::newRow("unrelated") << "second/c.cpp"
                                   << "";
        // This resolves to outer/x.cpp. Compared as written it would seem to lie below outer/inner
        // and give the wrong project.
        QTest::newRow("not normalised") << "outer/inner/../x.cpp"
                                        << "outer";
        QTest::newRow("empty path") << ""
                                    << "";
    }

    void projectForFileFindsTheInnermostContainingFolder()
    {
        QFETCH(QString, file);
        QFETCH(QString, project);
        // The outer project is opened first, so a lookup that stopped at its first match would
        // fail the row for the inner folder.
        QVERIFY(Host::openProject(path("outer")));
        QVERIFY(Host::openProject(path("outer/inner")));

        // An empty cell becomes a default FilePath, because path("") would be built from the
        // temporary root instead of being empty.
        const FilePath filePath = file.isEmpty() ? FilePath() : path(file);
        Project *found = ProjectManager::projectForFile(filePath);
        // No project maps to a null QString, which QString compares as equal to the empty string
        // in the data rows.
        QCOMPARE(found ? found->displayName() : QString(), project);
    }

    void startupProjectIsTheFirstOpenedUnlessChosen()
    {
        QVERIFY(!ProjectManager::startupProject());
        // The spies are created before any project is opened, so their counts start from zero and
        // include the first opening.
        QSignalSpy startupChanged(ProjectManager::instance(),
                                  &ProjectManager::startupProjectChanged);
        QSignalSpy added(ProjectManager::instance(), &ProjectManager::projectAdded);

        Project *first = Host::openProject(path("second"));
        Project *second = Host::openProject(path("third"));
        QVERIFY(first && second);
        // Opening a folder that is already open hands back the existing project, and the count of
        // added projects stays at two.
        QCOMPARE(Host::openProject(path("third")), second);
        QCOMPARE(added.count(), 2);
        QCOMPARE(ProjectManager::projects(), (QList<Project *>{first, second}));
        QCOMPARE(ProjectManager::startupProject(), first);
        // Opening the first project set the startup project; opening the second left it alone,
        // hence a single change.
        QCOMPARE(startupChanged.count(), 1);

        ProjectManager::setStartupProject(second);
        QCOMPARE(ProjectManager::startupProject(), second);
        QCOMPARE(startupChanged.count(), 2);

        QSignalSpy removed(ProjectManager::instance(), &ProjectManager::projectRemoved);
        // Closing the startup project passes the role to one that is still open. Closing the last
        // one leaves none, so the pointer is null again.
        Host::closeProject(second);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(ProjectManager::startupProject(), first);
        Host::closeProject(first);
        QVERIFY(!ProjectManager::startupProject());
        QVERIFY(!ProjectManager::hasProjects());
    }

    void openingSomethingThatIsNotAFolderFails()
    {
        // Opening for writing creates the file, which gives a path that exists but is not a
        // folder; "missing" covers the path that does not exist.
        QFile file(m_root.filePath("plain.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (const QString &name : {QString("plain.txt"), QString("missing")}) {
            // An ignored message covers one occurrence and must be announced before the call. Qt
            // Test fails the test if it never appears, so this also checks that the warning is
            // given.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot open"));
            QVERIFY(!Host::openProject(path(name)));
        }
        QVERIFY(!ProjectManager::hasProjects());
    }

    // Must stay ahead of unreadableStoredSettingsAreIgnored(), which leaves a value under "third",
    // the folder expected here to have none.
    void namedSettingsSurviveClosingAndReopening()
    {
        const QVariantMap stored{{"Tesselo.UseGlobalSettings", false},
                                 {"Tesselo.ChatHistoryPath", "/srv/history"}};
        Project *project = Host::openProject(path("second"));
        QVERIFY(project);
        QVERIFY(!project->namedSettings("Tesselo.ProjectSettings").isValid());
        project->setNamedSettings("Tesselo.ProjectSettings", stored);
        project->setNamedSettings("Other.Flag", true);
        Host::closeProject(project);

        // Another folder has settings of its own.
        Project *other = Host::openProject(path("third"));
        QVERIFY(!other->namedSettings("Tesselo.ProjectSettings").isValid());

        Project *reopened = Host::openProject(path("second"));
        QCOMPARE(reopened->namedSettings("Tesselo.ProjectSettings").toMap(), stored);
        QCOMPARE(reopened->namedSettings("Other.Flag").toBool(), true);

        // They are on disk, for the next run of the host.
        Utils::QtcSettings fresh(Core::ICore::settings()->fileName(), QSettings::IniFormat);
        // The key comes from the same function the project code offers, so the test does not
        // depend on how a folder is turned into a group name.
        const Utils::Key group = Project::settingsGroup(path("second"));
        QCOMPARE(fresh.value(group + "/Path").toString(), path("second").toString());
        QVERIFY(fresh.value(group + "/NamedSettings").toMap().contains("Tesselo.ProjectSettings"));

        // Storing an invalid QVariant removes the entry. The project is closed and opened once
        // more to show that the removal was saved too, not just applied in memory.
        reopened->setNamedSettings("Other.Flag", QVariant());
        QVERIFY(!reopened->namedSettings("Other.Flag").isValid());
        Host::closeProject(reopened);
        QVERIFY(!Host::openProject(path("second"))->namedSettings("Other.Flag").isValid());
    }

    // Puts a string where a map of settings is expected. The project must still open, start
    // without named settings, and replace the bad value when new settings are saved.
    void unreadableStoredSettingsAreIgnored()
    {
        const Utils::Key group = Project::settingsGroup(path("third"));
        Core::ICore::settings()->setValue(group + "/NamedSettings", "garbage");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unreadable"));
        Project *project = Host::openProject(path("third"));
        QVERIFY(project);
        QVERIFY(!project->namedSettings("Tesselo.ProjectSettings").isValid());
        project->setNamedSettings("Tesselo.ProjectSettings", QVariantMap{{"a", 1}});
        Host::closeProject(project);
        QCOMPARE(Host::openProject(path("third"))
                     ->namedSettings("Tesselo.ProjectSettings")
                     .toMap()
                     .value("a")
                     .toInt(),
                 1);
    }

    // The factories are created with the higher number first, so the expected list holds only if
    // it is sorted by priority, lowest first, and not by creation. Both go at the end of this
    // test, which the next one relies on.
    void factoriesAreListedByPriority()
    {
        CountingFactory late(1000, "Tesselo");
        CountingFactory early(10, "Editor");
        QCOMPARE(ProjectPanelFactory::factories(), (QList<ProjectPanelFactory *>{&early, &late}));

        Project *project = Host::openProject(path("second"));
        // The widget has no parent here, so the caller owns it.
        std::unique_ptr<ProjectSettingsWidget> widget(late.createWidget(project));
        QVERIFY(widget);
        QCOMPARE(late.made, (QList<Project *>{project}));
    }
    // A factory unregisters when it goes.
    void factoriesLeaveWhenDestroyed() { QVERIFY(ProjectPanelFactory::factories().isEmpty()); }

    // Using the global settings is the default, so setting true again changes nothing and emits
    // nothing. Setting false is a real change and emits once, with the new value.
    void settingsWidgetAnnouncesUseGlobalChanges()
    {
        PanelWidget widget;
        QVERIFY(widget.useGlobalSettings());
        QVERIFY(!widget.isUseGlobalSettingsCheckBoxVisible());
        QSignalSpy spy(&widget, &ProjectSettingsWidget::useGlobalSettingsChanged);
        widget.setUseGlobalSettings(true);
        QCOMPARE(spy.count(), 0);
        widget.setUseGlobalSettings(false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        widget.setGlobalSettingsId("Tesselo.GeneralOptions");
        QCOMPARE(widget.globalSettingsId(), Utils::Id("Tesselo.GeneralOptions"));
    }

    void panelCheckBoxDrivesAndFollowsTheWidget()
    {
        auto widget = new PanelWidget;
        std::unique_ptr<QWidget> panel(Internal::createProjectPanel(widget));
        // isVisible() is false for a child of a hidden window, so the visibility checks below mean
        // something only once the panel is shown.
        panel->show();
        auto box = panel->findChild<QCheckBox *>("UseGlobalSettingsCheckBox");
        QVERIFY(box);
        QCOMPARE(box->text(), QString("Use global settings"));
        QVERIFY(!box->isVisible());
        widget->setUseGlobalSettingsCheckBoxVisible(true);
        QVERIFY(box->isVisible());
        QVERIFY(box->isChecked());

        // The widget's contents follow the choice, as a panel does with them.
        connect(widget, &ProjectSettingsWidget::useGlobalSettingsChanged, widget, [widget](bool g) {
            widget->setEnabled(!g);
        });
        QSignalSpy spy(widget, &ProjectSettingsWidget::useGlobalSettingsChanged);
        // The box was checked, so the click unchecks it; the widget then stops using the global
        // settings and the handler above enables it.
        box->click();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!widget->useGlobalSettings());
        QVERIFY(widget->isEnabled());

        widget->setUseGlobalSettings(true);
        QVERIFY(box->isChecked());
        // The check box stays usable while the contents are disabled.
        QVERIFY(!widget->isEnabled());
        // Disabling a widget disables its children as well, so this holds only while the check box
        // is not placed inside the panel's own widget.
        QVERIFY(box->isEnabled());
        // No options page has this id, so no link is offered.
        widget->setGlobalSettingsId("Tesselo.GeneralOptions");
        QVERIFY(!panel->findChild<QLabel *>("GlobalSettingsLink")->isVisible());
    }

    void globalSettingsLinkOpensThatOptionsPage()
    {
        const GlobalPage page;
        auto widget = new PanelWidget;
        widget->setUseGlobalSettingsCheckBoxVisible(true);
        widget->setGlobalSettingsId("Test.GlobalPage");
        std::unique_ptr<QWidget> panel(Internal::createProjectPanel(widget));
        panel->show();
        auto link = panel->findChild<QLabel *>("GlobalSettingsLink");
        QVERIFY(link->isVisible());

        Utils::Id opened;
        // The timer has to be queued before the link is activated, since that call returns only
        // after the modal dialog has closed. Rejecting the dialog is what lets it return. If no
        // dialog appears, `opened` keeps its invalid id and the comparison fails.
        QTimer::singleShot(0, this, [&opened] {
            if (auto dialog = qobject_cast<Core::Internal::OptionsDialog *>(
                    QApplication::activeModalWidget())) {
                opened = dialog->currentPageId();
                dialog->reject();
            }
        });
        emit link->linkActivated("global");
        QCOMPARE(opened, Utils::Id("Test.GlobalPage"));
    }

    // The factories are declared before the dialog, so they are destroyed after it and stay
    // available while it can still make panels.
    void settingsDialogShowsThePanelsOfTheProject()
    {
        CountingFactory tesselo(1000, "Tesselo");
        CountingFactory editor(10, "Editor");
        Project *first = Host::openProject(path("second"));
        Project *second = Host::openProject(path("third"));

        Internal::ProjectSettingsDialog dialog(first);
        QTabWidget *tabs = dialog.tabWidget();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QString("Editor"));
        QCOMPARE(tabs->tabText(1), QString("Tesselo"));
        QCOMPARE(dialog.panelWidgets().size(), 2);
        QVERIFY(dialog.findChild<QCheckBox *>("UseGlobalSettingsCheckBox"));
        // Two projects are open, yet panels were made just for the one shown; the second gets its
        // own when setProject() switches to it.
        QCOMPARE(tesselo.made, (QList<Project *>{first}));

        auto chooser = dialog.findChild<QComboBox *>("ProjectSettingsDialog.ProjectChooser");
        QCOMPARE(chooser->count(), 2);
        QCOMPARE(chooser->currentIndex(), 0);
        dialog.setProject(second);
        QCOMPARE(tesselo.made, (QList<Project *>{first, second}));
        QCOMPARE(dialog.windowTitle(), QString("Project Settings: third"));

        // The startup project can be chosen here.
        dialog.findChild<QPushButton *>("ProjectSettingsDialog.StartupButton")->click();
        // The first opened project held the role until now; the button gives it to the project
        // that the dialog is showing.
        QCOMPARE(ProjectManager::startupProject(), second);

        // Closing the shown project turns the dialog to another one.
        Host::closeProject(second);
        QCOMPARE(dialog.project(), first);
        QCOMPARE(dialog.panelWidgets().size(), 2);
    }

    void settingsDialogClosesFromAButtonBox()
    {
        Project *project = Host::openProject(path("second"));
        Internal::ProjectSettingsDialog dialog(project);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QDialogButtonBox *> boxes = dialog.findChildren<QDialogButtonBox *>();
        // Exactly one button box may exist, so the search for the Close button below cannot pick
        // another row.
        QCOMPARE(boxes.size(), 1);
        QAbstractButton *close = boxes.first()->button(QDialogButtonBox::Close);
        QVERIFY(close);
        // The one other button belongs to the project chooser, not to the dialog's own row.
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            QVERIFY2(button == close
                         || button->objectName() == "ProjectSettingsDialog.StartupButton",
                     qPrintable(button->text()));
        }
        close->click();
        QVERIFY(!dialog.isVisible());
        // Close has the reject role in a QDialogButtonBox, so the dialog ends as rejected, not
        // accepted.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void settingsDialogWithoutAProjectSaysSo()
    {
        QString text;
        // Reads the message box and accepts it from inside its own event loop; without that the
        // call below would not return.
        QTimer::singleShot(0, this, [&text] {
            if (auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                box->accept();
            }
        });
        Internal::showProjectSettingsDialog(nullptr, nullptr);
        QVERIFY(text.contains("No project is open"));
    }

    void openProjectDialogOpensTheChosenFolder()
    {
        const QString folder = path("third").toString();
        QTimer::singleShot(0, this, [folder] {
            if (auto dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                dialog->setDirectory(folder);
                dialog->selectFile(folder);
                // accept() is protected in QFileDialog, so it is invoked by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        Project *project = Internal::showOpenProjectDialog(nullptr);
        QVERIFY(project);
        QCOMPARE(project->projectDirectory(), path("third"));
        QCOMPARE(ProjectManager::startupProject(), project);
    }

private:
    // Turns a path relative to the temporary root into a full one; the folder need not exist, as
    // the test with "missing" shows.
    FilePath path(const QString &relative) const
    {
        return FilePath::fromString(m_root.path()).pathAppended(relative);
    }

    // Deletes the folder tree when the test object goes, by which time cleanup() has closed the
    // projects inside it.
    QTemporaryDir m_root;
};

// Provides main() with an application object, which the widgets and their event loops need.
QTEST_MAIN(tst_ProjectExplorer)

#include "tst_projectexplorer.moc"
