/*
 * Works out the host's colours from one shared theme object, which either reads the application's
 * palette at each call or holds the palette of a chosen built-in theme. setCreatorTheme() switches
 * between the two: it stores the id and palette in that object and installs the palette
 * application-wide, keeping the desktop's palette aside for the way back. color() turns a role
 * into a palette entry or a fixed colour at the moment of the call, so code that keeps a QColor
 * has to ask again after a switch.
 */
#include <utils/theme/theme.h>

#include <QGuiApplication>

namespace Utils {

Theme *Theme::creatorTheme()
{
    // Starts with an empty id, so the application's palette applies until setCreatorTheme() picks
    // a built-in theme.
    static Theme theTheme;
    return &theTheme;
}

namespace {
// The two built-in themes. Colour roles not set here follow from these through the palette.
QPalette builtInPalette(bool dark)
{
    struct Colors
    {
        QColor window, windowText, base, alternateBase, text, button, buttonText, highlight,
            highlightedText, link, mid, midlight, dark, shadow, toolTipBase, toolTipText,
            placeholder, disabledText;
    };
    // The values fill Colors by position: the third of each list is base, the last disabledText.
    // Keep both lists in the struct's order, since every member is a QColor and a swapped pair
    // still compiles.
    const Colors colors = dark ? Colors{QColor(0x2b, 0x2c, 0x2e),
                                        QColor(0xe6, 0xe6, 0xe6),
                                        QColor(0x1f, 0x20, 0x22),
                                        QColor(0x27, 0x28, 0x2a),
                                        QColor(0xdc, 0xdc, 0xdc),
                                        QColor(0x3a, 0x3b, 0x3e),
                                        QColor(0xe6, 0xe6, 0xe6),
                                        QColor(0x2f, 0x6f, 0xb8),
                                        QColor(0xff, 0xff, 0xff),
                                        QColor(0x6c, 0xb4, 0xff),
                                        QColor(0x4a, 0x4b, 0x4e),
                                        QColor(0x44, 0x45, 0x48),
                                        QColor(0x18, 0x18, 0x1a),
                                        QColor(0x0c, 0x0c, 0x0c),
                                        QColor(0x3a, 0x3b, 0x3e),
                                        QColor(0xe6, 0xe6, 0xe6),
                                        QColor(0x8a, 0x8a, 0x8a),
                                        QColor(0x7a, 0x7a, 0x7a)}
                               : Colors{QColor(0xef, 0xef, 0xef),
                                        QColor(0x1e, 0x1e, 0x1e),
                                        QColor(0xff, 0xff, 0xff),
                                        QColor(0xf5, 0xf5, 0xf5),
                                        QColor(0x1e, 0x1e, 0x1e),
                                        QColor(0xe4, 0xe4, 0xe4),
                                        QColor(0x1e, 0x1e, 0x1e),
                                        QColor(0x30, 0x8c, 0xc6),
                                        QColor(0xff, 0xff, 0xff),
                                        QColor(0x00, 0x57, 0xae),
                                        QColor(0xb8, 0xb8, 0xb8),
                                        QColor(0xf7, 0xf7, 0xf7),
                                        QColor(0x9f, 0x9f, 0x9f),
                                        QColor(0x76, 0x76, 0x76),
                                        QColor(0xff, 0xff, 0xdc),
                                        QColor(0x1e, 0x1e, 0x1e),
                                        QColor(0x80, 0x80, 0x80),
                                        QColor(0xa0, 0xa0, 0xa0)};
    QPalette palette;
    // Without a colour group, setColor() sets the role for the active, inactive and disabled
    // groups alike, so the disabled overrides at the end must come after these calls.
    palette.setColor(QPalette::Window, colors.window);
    palette.setColor(QPalette::WindowText, colors.windowText);
    palette.setColor(QPalette::Base, colors.base);
    palette.setColor(QPalette::AlternateBase, colors.alternateBase);
    palette.setColor(QPalette::Text, colors.text);
    palette.setColor(QPalette::Button, colors.button);
    palette.setColor(QPalette::ButtonText, colors.buttonText);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, colors.highlight);
    palette.setColor(QPalette::HighlightedText, colors.highlightedText);
    palette.setColor(QPalette::Link, colors.link);
    palette.setColor(QPalette::LinkVisited, colors.link.darker(120));
    // In the light theme 247 times 1.1 would pass 255, so the result is white; in the dark theme
    // the largest channel goes from 72 to about 79.
    palette.setColor(QPalette::Light, colors.midlight.lighter(110));
    palette.setColor(QPalette::Midlight, colors.midlight);
    palette.setColor(QPalette::Mid, colors.mid);
    palette.setColor(QPalette::Dark, colors.dark);
    palette.setColor(QPalette::Shadow, colors.shadow);
    palette.setColor(QPalette::ToolTipBase, colors.toolTipBase);
    palette.setColor(QPalette::ToolTipText, colors.toolTipText);
    palette.setColor(QPalette::PlaceholderText, colors.placeholder);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, colors.disabledText);
    // A disabled selection turns grey instead of keeping the blue highlight.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, colors.mid);
    return palette;
}

// The application's palette before a built-in theme replaced it.
QPalette &desktopPalette()
{
    static QPalette palette;
    return palette;
}
} // namespace

QStringList Theme::builtInThemes()
{
    // setCreatorTheme() accepts exactly these ids, case included, so "Dark" is refused.
    // builtInPalette() only tells "dark" from the rest: a new id added here alone would get the
    // light colours.
    return {"light", "dark"};
}

bool setCreatorTheme(const QString &id)
{
    if (!id.isEmpty() && !Theme::builtInThemes().contains(id))
        return false;
    Theme *theme = Theme::creatorTheme();
    // Saved only while no built-in theme is active. Going from "dark" to "light" skips this,
    // because the application's palette is then the dark one, and saving it would lose the
    // desktop's. The test must therefore run before m_id changes.
    if (theme->m_id.isEmpty())
        desktopPalette() = QGuiApplication::palette();
    theme->m_id = id;
    theme->m_palette = id.isEmpty() ? desktopPalette() : builtInPalette(id == "dark");
    QGuiApplication::setPalette(theme->m_palette);
    return true;
}

QPalette Theme::palette() const
{
    // m_palette counts only while an id is set.
    return m_id.isEmpty() ? QGuiApplication::palette() : m_palette;
}

bool Theme::isDark() const
{
    // Lightness runs from 0 to 255. The built-in dark window comes to about 44 and the light one
    // to 239, on either side of the middle.
    return palette().color(QPalette::Window).lightness() < 128;
}

QColor Theme::color(Color role) const
{
    const QPalette palette = this->palette();
    const bool dark = isDark();
    switch (role) {
    case BackgroundColorAlternate:
        return palette.color(QPalette::AlternateBase);
    case BackgroundColorDark:
        // The factor divides the colour's brightness: the dark theme's 46 drops to about 35, the
        // light theme's 239 to about 217.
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
        // QPalette has no error role, so each scheme gets its own fixed red, lighter on dark
        // backgrounds.
        return dark ? QColor(0xff, 0x6b, 0x6b) : QColor(0xc0, 0x1c, 0x28);
    case SplitterColor:
        return palette.color(QPalette::Mid);
    case ToolBarBackgroundColor:
        return palette.color(QPalette::Button);
    case OutputPaneButtonFlashColor:
        return dark ? QColor(0xe0, 0x8f, 0x30) : QColor(0xf5, 0xa6, 0x23);
    case PanelTextColorLight:
        // The two panel text colours are the same in both schemes; the caller picks the one that
        // suits its background.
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
    // Reached only by a number outside the enum, such as 15 from a stored value. The switch has no
    // default, which lets compilers warn when a new role is left out.
    return palette.color(QPalette::Text);
}

QColor creatorColor(Theme::Color role)
{
    return Theme::creatorTheme()->color(role);
}

} // namespace Utils
