/*
 * Holds four pieces of panel state, each changed through a setter that emits its signal only on a
 * real change, so the panel and the widget can set each other without looping.
 */
#include "projectsettingswidget.h"

namespace ProjectExplorer {

ProjectSettingsWidget::ProjectSettingsWidget(QWidget *parent)
    : QWidget(parent)
{}

void ProjectSettingsWidget::setUseGlobalSettings(bool useGlobal)
{
    if (m_useGlobalSettings == useGlobal)
        return;
    // Stored before the signal goes out, so a slot that reads the getter or sets the same value
    // back finds it done.
    m_useGlobalSettings = useGlobal;
    emit useGlobalSettingsChanged(useGlobal);
}

void ProjectSettingsWidget::setUseGlobalSettingsCheckBoxEnabled(bool enabled)
{
    if (m_checkBoxEnabled == enabled)
        return;
    m_checkBoxEnabled = enabled;
    emit useGlobalSettingsCheckBoxEnabledChanged(enabled);
}

void ProjectSettingsWidget::setUseGlobalSettingsCheckBoxVisible(bool visible)
{
    if (m_checkBoxVisible == visible)
        return;
    m_checkBoxVisible = visible;
    emit useGlobalSettingsCheckBoxVisibleChanged(visible);
}

void ProjectSettingsWidget::setGlobalSettingsId(Utils::Id id)
{
    if (m_globalSettingsId == id)
        return;
    m_globalSettingsId = id;
    emit globalSettingsIdChanged(id);
}

} // namespace ProjectExplorer
