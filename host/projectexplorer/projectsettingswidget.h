#pragma once

#include <utils/id.h>

#include <QWidget>

namespace ProjectExplorer {

// The widget of a project settings panel. The panel that shows it draws a "Use global
// settings" check box above it (when visible) and keeps it in sync with useGlobalSettings(),
// so the widget itself may be disabled without disabling that check box.
class ProjectSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectSettingsWidget(QWidget *parent = nullptr);

    bool useGlobalSettings() const { return m_useGlobalSettings; }
    // Emits useGlobalSettingsChanged() when the state changes.
    void setUseGlobalSettings(bool useGlobal);

    bool isUseGlobalSettingsCheckBoxEnabled() const { return m_checkBoxEnabled; }
    void setUseGlobalSettingsCheckBoxEnabled(bool enabled);

    bool isUseGlobalSettingsCheckBoxVisible() const { return m_checkBoxVisible; }

    // The options page that holds the global counterpart of these settings; the panel links
    // to it when such a page exists.
    Utils::Id globalSettingsId() const { return m_globalSettingsId; }

signals:
    void useGlobalSettingsChanged(bool useGlobal);
    void useGlobalSettingsCheckBoxEnabledChanged(bool enabled);
    void useGlobalSettingsCheckBoxVisibleChanged(bool visible);
    void globalSettingsIdChanged(Utils::Id id);

protected:
    // What the panel shows around the widget is the subclass's to say.
    void setUseGlobalSettingsCheckBoxVisible(bool visible);
    void setGlobalSettingsId(Utils::Id id);

private:
    bool m_useGlobalSettings = true;
    bool m_checkBoxEnabled = true;
    bool m_checkBoxVisible = false;
    Utils::Id m_globalSettingsId;
};

} // namespace ProjectExplorer
