#pragma once

#include <QColor>
#include <QPalette>
#include <QStringList>

namespace Utils {

// The host's colour theme. Colours derive from the theme's palette: by default the
// application's, so the host follows the desktop's light or dark scheme, or the palette of a
// built-in theme chosen with setCreatorTheme(). Entries keep fixed numbers: plug-ins may
// store them.
class Theme
{
public:
    enum Color {
        BackgroundColorAlternate = 0,
        BackgroundColorDark = 1,
        BackgroundColorNormal = 2,
        BackgroundColorSelected = 3,
        BackgroundColorHover = 4,
        TextColorNormal = 5,
        TextColorDisabled = 6,
        TextColorHighlight = 7,
        TextColorLink = 8,
        TextColorError = 9,
        SplitterColor = 10,
        ToolBarBackgroundColor = 11,
        OutputPaneButtonFlashColor = 12,
        PanelTextColorLight = 13,
        PanelTextColorDark = 14,

        IconsBaseColor = 91,
        IconsDisabledColor = 92,
        IconsInfoColor = 93,
        IconsWarningColor = 94,
        IconsErrorColor = 95,
        IconsRunColor = 96,
        IconsStopColor = 97
    };

    static Theme *creatorTheme();

    // The ids of the built-in themes: "light" and "dark".
    static QStringList builtInThemes();

    // The built-in theme's id, or empty while the host follows the desktop.
    QString id() const { return m_id; }
    QPalette palette() const;
    QColor color(Color role) const;
    // Whether backgrounds are dark, judged from the palette's window colour.
    bool isDark() const;

private:
    friend bool setCreatorTheme(const QString &id);
    Theme() = default;

    QString m_id;
    QPalette m_palette;
};

// Makes the built-in theme id ("light" or "dark") the host's and its palette the application's.
// An empty id goes back to following the desktop. Returns false, changing nothing, for an
// unknown id.
bool setCreatorTheme(const QString &id);

QColor creatorColor(Theme::Color role);

} // namespace Utils
