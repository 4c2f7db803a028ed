#include "theme.h"

#include <QGuiApplication>

namespace Utils {

Theme *Theme::creatorTheme()
{
    static Theme theTheme;
    return &theTheme;
}

bool Theme::isDark() const
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor Theme::color(Color role) const
{
    const QPalette palette = QGuiApplication::palette();
    const bool dark = isDark();
    switch (role) {
    case BackgroundColorAlternate:
        return palette.color(QPalette::AlternateBase);
    case BackgroundColorDark:
        return palette.color(QPalette::Window).darker(dark ? 130 : 110);
    case BackgroundColorNormal:
        return palette.color(QPalette::Base);
    case BackgroundColorSelected:
        return palette.color(QPalette::Highlight);
    case BackgroundColorHover:
        return palette.color(QPalette::Midlight);
    case TextColorNormal:
        return palette.color(QPalette::Text);
    case TextColorDisabled:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case TextColorHighlight:
        return palette.color(QPalette::HighlightedText);
    case TextColorLink:
        return palette.color(QPalette::Link);
    case TextColorError:
        return dark ? QColor(0xff, 0x6b, 0x6b) : QColor(0xc0, 0x1c, 0x28);
    case SplitterColor:
        return palette.color(QPalette::Mid);
    case ToolBarBackgroundColor:
        return palette.color(QPalette::Button);
    case OutputPaneButtonFlashColor:
        return dark ? QColor(0xe0, 0x8f, 0x30) : QColor(0xf5, 0xa6, 0x23);
    case PanelTextColorLight:
        return QColor(0xf0, 0xf0, 0xf0);
    case PanelTextColorDark:
        return QColor(0x20, 0x20, 0x20);
    case IconsBaseColor:
        return dark ? QColor(0xd8, 0xd8, 0xd8) : QColor(0x4a, 0x4a, 0x4f);
    case IconsDisabledColor:
        return dark ? QColor(0x70, 0x70, 0x70) : QColor(0xa8, 0xa8, 0xa8);
    case IconsInfoColor:
        return QColor(0x3d, 0x84, 0xd6);
    case IconsWarningColor:
        return QColor(0xe8, 0xa3, 0x17);
    case IconsErrorColor:
        return QColor(0xdf, 0x40, 0x3c);
    case IconsRunColor:
        return QColor(0x4c, 0xaf, 0x50);
    case IconsStopColor:
        return QColor(0xdf, 0x40, 0x3c);
    }
    return palette.color(QPalette::Text);
}

QColor creatorColor(Theme::Color role)
{
    return Theme::creatorTheme()->color(role);
}

} // namespace Utils
