/*
 * Checks how a project's own Tesselo settings and the general ones decide together whether Tesselo
 * is enabled, both on ProjectSettings objects and through the panel the host shows. A test gets a
 * project in a temporary folder, drives the panel or the general switch, and then builds a new
 * ProjectSettings on the same project to see what was really stored. The panel factory has to be
 * registered before a Panel is constructed, which initTestCase() takes care of.
 */
#include "settings/generalsettings.h"
#include "settings/projectsettings.h"

#include <coreplugin/icore.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/host/projectsettingsdialog.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <projectexplorer/projectpanelfactory.h>
#include <utils/pathchooser.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Tesselo::Settings;
using ProjectExplorer::Project;
using ProjectExplorer::ProjectManager;

namespace {

// Looks the factory up by display name and gives null when none matches. Callers use the result
// directly, so setupProjectPanel() must have run.
ProjectExplorer::ProjectPanelFactory *tesseloFactory()
{
    for (ProjectExplorer::ProjectPanelFactory *factory :
         ProjectExplorer::ProjectPanelFactory::factories()) {
        if (factory->displayName() == "Tesselo")
            return factory;
    }
    return nullptr;
}

// The panel as the project settings dialog shows it: the host's use-global check box above
// the Tesselo widget.
struct Panel
{
    explicit Panel(Project *project)
    {
        widget = tesseloFactory()->createWidget(project);
        frame.reset(ProjectExplorer::Internal::createProjectPanel(widget));
        // A child widget reports isVisible() only when its window is shown, and a test below
        // relies on that.
        frame->show();
        useGlobal = frame->findChild<QCheckBox *>("UseGlobalSettingsCheckBox");
        // The switch is recognised by its label, so a changed label text leaves enable null.
        for (QCheckBox *box : widget->findChildren<QCheckBox *>()) {
            if (box->text() == "Enable Tesselo")
                enable = box;
        }
        if (auto chooser = widget->findChild<Utils::PathChooser *>())
            path = chooser->lineEdit();
    }

    // Owns the frame and the check box found inside it, so useGlobal must not be used after the
    // Panel is gone.
    std::unique_ptr<QWidget> frame;
    ProjectExplorer::ProjectSettingsWidget *widget = nullptr;
    QCheckBox *useGlobal = nullptr;
    QCheckBox *enable = nullptr;
    QLineEdit *path = nullptr;
};

} // namespace

class tst_ProjectSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setupProjectPanel();
        setupProjectPanel(); // a second call registers nothing more
        int count = 0;
        // Each match adds 1, so a double registration would give 2.
        for (auto factory : ProjectExplorer::ProjectPanelFactory::factories())
            count += factory->displayName() == "Tesselo";
        QCOMPARE(count, 1);
        QCOMPARE(tesseloFactory()->priority(), 1000);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_project = ProjectExplorer::Host::openProject(Utils::FilePath::fromString(m_dir->path()));
        QVERIFY(m_project);
        // The general switch is one object for the whole process and several tests change it, so
        // it is put back on here.
        generalSettings().enableTesselo.setValue(true);
    }

    void cleanup()
    {
        // The project is closed while its folder still exists; resetting m_dir then deletes the
        // folder.
        ProjectExplorer::Host::closeAllProjects();
        m_project = nullptr;
        m_dir.reset();
    }

    void newProjectFollowsTheGeneralSwitch_data()
    {
        QTest::addColumn<bool>("general");
        QTest::newRow("general on") << true;
        QTest::newRow("general off") << false;
    }

    void newProjectFollowsTheGeneralSwitch()
    {
        QFETCH(bool, general);
        generalSettings().enableTesselo.setValue(general);
        ProjectSettings settings(m_project);
        QVERIFY(settings.useGlobalSettings());
        // The project's own switch starts off, so in the "general on" row isEnabled() can be true
        // only through the general switch.
        QVERIFY(!settings.enableTesselo());
        QCOMPARE(settings.isEnabled(), general);
        // Reading saves nothing into the project.
        QVERIFY(!m_project->namedSettings("Tesselo.ProjectSettings").isValid());
    }

    void untickingUseGlobalMakesTheProjectSwitchCount()
    {
        Panel panel(m_project);
        QVERIFY(panel.useGlobal && panel.enable && panel.path);
        QVERIFY(panel.useGlobal->isVisible());
        QVERIFY(panel.useGlobal->isChecked());
        QVERIFY(!panel.widget->isEnabled());
        QCOMPARE(panel.widget->globalSettingsId(), Utils::Id("Tesselo.GeneralOptions"));

        panel.useGlobal->click();
        QVERIFY(panel.widget->isEnabled());
        // Stored at once: a reader made now sees the project's own, unticked switch.
        QVERIFY(!ProjectSettings(m_project).useGlobalSettings());
        // The general switch is still on here, so false shows that it no longer decides.
        QVERIFY(!ProjectSettings(m_project).isEnabled());

        panel.enable->click();
        QVERIFY(ProjectSettings(m_project).isEnabled());
        // The reverse case: general off, the project's own switch on, and the result stays true.
        generalSettings().enableTesselo.setValue(false);
        QVERIFY(ProjectSettings(m_project).isEnabled());

        // Back to the global switch.
        panel.useGlobal->click();
        // The project's own switch is still ticked, so the false below comes from the general one
        // turned off above.
        QVERIFY(!panel.widget->isEnabled());
        QVERIFY(!ProjectSettings(m_project).isEnabled());
    }

    // Greyed while the project follows the global settings, the switch shows the value that
    // decides, the general one; the project's own value comes back when it is unticked.
    void greyedSwitchShowsTheGeneralValue_data() { newProjectFollowsTheGeneralSwitch_data(); }

    void greyedSwitchShowsTheGeneralValue()
    {
        QFETCH(bool, general);
        generalSettings().enableTesselo.setValue(general);
        Panel panel(m_project);
        QVERIFY(panel.useGlobal && panel.enable);
        QVERIFY(!panel.widget->isEnabled());
        QCOMPARE(panel.enable->isChecked(), general);

        // The general switch changes while the panel is open.
        generalSettings().enableTesselo.setValue(!general);
        QCOMPARE(panel.enable->isChecked(), !general);

        // Showing it stored nothing into the project.
        QVERIFY(!ProjectSettings(m_project).enableTesselo());

        // In the "general off" row the box has just shown true, the changed general value;
        // unticking brings back the project's own false, and isEnabled() follows it although the
        // general switch is on.
        panel.useGlobal->click();
        QVERIFY(panel.widget->isEnabled());
        QVERIFY(!panel.enable->isChecked());
        QVERIFY(!ProjectSettings(m_project).isEnabled());
        panel.enable->click();
        QVERIFY(ProjectSettings(m_project).enableTesselo());

        // In the "general on" row the box now shows false while the stored project value stays
        // true: display and storage are separate.
        panel.useGlobal->click();
        QCOMPARE(panel.enable->isChecked(), !general);
        QVERIFY(ProjectSettings(m_project).enableTesselo());
    }

    void chatHistoryPathDefaultsAndChangesAreStoredAtOnce()
    {
        const QString expected
            = Core::ICore::userResourcePath().toString() + "/tesselo/chat_history";
        QCOMPARE(ProjectSettings(m_project).chatHistoryPath().toString(), expected);

        Panel panel(m_project);
        QCOMPARE(panel.path->text(), expected);
        // The widget is disabled while the project follows the global settings, so the path field
        // takes keys only after this click.
        panel.useGlobal->click();
        const QString chosen = m_dir->filePath("histories");
        // With the text selected, the typed path replaces the default instead of being added to
        // it.
        panel.path->selectAll();
        QTest::keyClicks(panel.path, chosen);
        QTest::keyClick(panel.path, Qt::Key_Return);
        QCOMPARE(ProjectSettings(m_project).chatHistoryPath().toString(), chosen);
    }

    void valuesSurviveReopeningTheProject()
    {
        {
            // The inner scope destroys the panel before its project is closed.
            Panel panel(m_project);
            panel.useGlobal->click();
            panel.enable->click();
        }
        // Taken before closing, as it is read from the project object itself.
        const Utils::FilePath folder = m_project->projectDirectory();
        ProjectExplorer::Host::closeProject(m_project);
        Project *reopened = ProjectExplorer::Host::openProject(folder);
        QVERIFY(reopened);

        ProjectSettings settings(reopened);
        QVERIFY(!settings.useGlobalSettings());
        QVERIFY(settings.enableTesselo());
        Panel panel(reopened);
        QVERIFY(!panel.useGlobal->isChecked());
        QVERIFY(panel.enable->isChecked());
        QVERIFY(panel.widget->isEnabled());
        // Replaces the pointer to the closed project, so m_project names an open one again.
        m_project = reopened;
    }

    void projectSettingsDialogListsThePanel()
    {
        ProjectExplorer::Internal::ProjectSettingsDialog dialog(m_project);
        QStringList tabs;
        for (int i = 0; i < dialog.tabWidget()->count(); ++i)
            tabs << dialog.tabWidget()->tabText(i);
        // On failure the message lists the tabs that were found.
        QVERIFY2(tabs.contains("Tesselo"), qPrintable(tabs.join(", ")));
    }

    // There is nothing to compare: the test passes when changing a value and saving to a null
    // project both return normally.
    void savingAfterTheProjectClosedDoesNothing()
    {
        ProjectSettings settings(m_project);
        ProjectExplorer::Host::closeProject(m_project);
        m_project = nullptr;
        // The panel of a closed project may still be on screen.
        settings.enableTesselo.setValue(true);
        settings.save(nullptr);
    }

private:
    // Must outlive the open project, whose directory it is.
    std::unique_ptr<QTemporaryDir> m_dir;
    Project *m_project = nullptr;
};

QTEST_MAIN(tst_ProjectSettings)

#include "tst_projectsettings.moc"
