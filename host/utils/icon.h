#pragma once

#include "filepath.h"
#include <utils/theme/theme.h>

#include <QIcon>
#include <QList>
#include <QPair>
#include <QPixmap>

#include <initializer_list>

namespace Utils {

// An icon drawn from one or more mask images, each tinted with a theme colour, so that icons
// follow the host's light or dark theme. A mask's double-resolution variant ("name@2x.png"
// beside it) is used for high-density screens when it exists.
class Icon
{
public:
    enum IconStyleOption {
        None = 0,
        Tint = 1,       // paint each mask in its theme colour
        DropShadow = 2, // a faint shadow under the whole icon
        PunchEdges = 4, // clear a thin gap under each later mask, so stacked masks stay apart
        ToolBarStyle = Tint | DropShadow | PunchEdges,
        MenuTintedStyle = Tint | PunchEdges
    };
    Q_DECLARE_FLAGS(IconStyleOptions, IconStyleOption)

    using IconMaskAndColor = QPair<FilePath, Theme::Color>;
    using IconMaskAndColors = QList<IconMaskAndColor>;

    Icon() = default;
    Icon(std::initializer_list<IconMaskAndColor> args, IconStyleOptions style = ToolBarStyle);
    Icon(const IconMaskAndColors &args, IconStyleOptions style = ToolBarStyle);
    // A plain image, drawn as it is.
    explicit Icon(const FilePath &imageFileName);

    QIcon icon() const;
    // The icon at its base size for the given device pixel ratio (1 or 2).
    QPixmap pixmap(qreal devicePixelRatio = 1.0) const;
    FilePath imageFilePath() const;

    IconStyleOptions style() const { return m_style; }
    IconMaskAndColors masks() const { return m_masks; }
    bool isNull() const { return m_masks.isEmpty(); }

private:
    IconMaskAndColors m_masks;
    IconStyleOptions m_style = None;
};

} // namespace Utils

Q_DECLARE_OPERATORS_FOR_FLAGS(Utils::Icon::IconStyleOptions)
