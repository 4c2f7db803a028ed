#pragma once

#include <QColor>
#include <QPalette>

namespace Utils {

// The host's colour theme. Colours derive from the application palette, so the host follows
// the desktop's light or dark scheme. Entries keep fixed numbers: plug-ins may store them.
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

    QColor color(Color role) const;
    // Whether backgrounds are dark, judged from the palette's window colour.
    bool isDark() const;

private:
    Theme() = default;
};

QColor creatorColor(Theme::Color role);

} // namespace Utils
