// Renders every Tesselo option page, inside the options dialog at the size it opens with, and the
// project panel to PNG files, so the pages can be looked at without a desktop:
// tesselo-render-settings <output folder>.

#include "settings/generalsettings.h"
#include "settings/projectsettings.h"
#include "settings/settingspageconstants.h"

#include <coreplugin/dialogs/ioptionspage.h>
#include <coreplugin/host/optionsdialog.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/host/projectsettingsdialog.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <projectexplorer/projectpanelfactory.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace {

bool grabTo(QWidget *widget, const QString &path)
{
    const bool ok = widget->grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

bool save(QWidget *widget, const QString &path)
{
    widget->ensurePolished();
    widget->adjustSize();
    widget->resize(qMax(widget->width(), 900), widget->sizeHint().height());
    widget->show();
    QApplication::processEvents();
    return grabTo(widget, path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    // Referencing the general settings links the pages' translation units, and with them the
    // five static pages.
    Tesselo::Settings::generalSettings();

    bool ok = true;
    int index = 0;
    // Each page as a user first sees it: in the options dialog, at the size it opens with.
    {
        Core::Internal::OptionsDialog dialog;
        dialog.show();
        for (const Utils::Id &id :
             dialog.pageIds(Tesselo::Settings::Constants::SETTINGS_CATEGORY)) {
            ++index;
            dialog.selectPage(id);
            QApplication::processEvents();
            const QString name = id.toString().remove(QStringLiteral("Tesselo."));
            ok = grabTo(&dialog, out.filePath(name + QStringLiteral(".png"))) && ok;
            // A page taller than the dialog is also rendered whole, at the width it is shown.
            QWidget *page = dialog.pageWidget(id);
            auto *scroll = page ? qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget())
                                : nullptr;
            if (scroll && page->height() > scroll->viewport()->height()) {
                const int width = scroll->viewport()->width();
                scroll->takeWidget();
                page->resize(width,
                             page->heightForWidth(width) > 0 ? page->heightForWidth(width)
                                                             : page->sizeHint().height());
                ok = grabTo(page, out.filePath(name + QStringLiteral("-whole.png"))) && ok;
                scroll->setWidget(page);
            }
        }
        dialog.reject();
    }

    QTemporaryDir projectDir;
    Tesselo::Settings::setupProjectPanel();
    ProjectExplorer::Project *project
        = ProjectExplorer::Host::openProject(Utils::FilePath::fromString(projectDir.path()));
    for (ProjectExplorer::ProjectPanelFactory *factory :
         ProjectExplorer::ProjectPanelFactory::factories()) {
        if (factory->displayName() != QStringLiteral("Tesselo") || !project)
            continue;
        for (bool useGlobal : {true, false}) {
            ProjectExplorer::ProjectSettingsWidget *widget = factory->createWidget(project);
            widget->setUseGlobalSettings(useGlobal);
            QWidget *panel = ProjectExplorer::Internal::createProjectPanel(widget);
            ok = save(panel,
                      out.filePath(useGlobal ? QStringLiteral("ProjectPanel-global.png")
                                             : QStringLiteral("ProjectPanel-own.png")))
                 && ok;
            delete panel;
        }
    }
    ProjectExplorer::Host::closeAllProjects();

    if (index != 5) {
        std::fprintf(stderr, "expected 5 Tesselo pages, found %d\n", index);
        ok = false;
    }
    return ok ? 0 : 1;
}
