#pragma once

#include <utils/id.h>

#include <QList>
#include <QString>

#include <functional>

namespace ProjectExplorer {

class Project;
class ProjectSettingsWidget;

// Makes one panel of the project settings for a project. A factory registers itself when it is
// constructed and leaves when destroyed; factories are listed by priority (lower first), then by
// display name.
class ProjectPanelFactory
{
public:
    ProjectPanelFactory();
    virtual ~ProjectPanelFactory();

    ProjectPanelFactory(const ProjectPanelFactory &) = delete;
    ProjectPanelFactory &operator=(const ProjectPanelFactory &) = delete;

    Utils::Id id() const { return m_id; }
    void setId(Utils::Id id) { m_id = id; }

    int priority() const { return m_priority; }
    void setPriority(int priority) { m_priority = priority; }

    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }

    using WidgetCreator = std::function<ProjectSettingsWidget *(Project *)>;
    void setCreateWidgetFunction(const WidgetCreator &creator) { m_widgetCreator = creator; }
    // A new widget for project, owned by the caller; null without a creator.
    ProjectSettingsWidget *createWidget(Project *project) const;

    static QList<ProjectPanelFactory *> factories();

private:
    Utils::Id m_id;
    int m_priority = 0;
    QString m_displayName;
    WidgetCreator m_widgetCreator;
};

} // namespace ProjectExplorer
