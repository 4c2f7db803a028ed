#include "icon.h"

#include <QFile>
#include <QImage>
#include <QPainter>

namespace Utils {

namespace {

QString variantPath(const QString &path, qreal ratio)
{
    if (ratio < 1.5)
        return path;
    const qsizetype dot = path.lastIndexOf('.');
    const QString candidate
        = dot < 0 ? QString(path + "@2x") : QString(path.left(dot) + "@2x" + path.mid(dot));
    return QFile::exists(candidate) ? candidate : path;
}

QImage loadMask(const FilePath &path, qreal ratio, QSize *baseSize)
{
    const QString file = path.toString();
    QImage base(file);
    if (base.isNull())
        return {};
    *baseSize = base.size();
    if (ratio < 1.5)
        return base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The base image sets the size: 16x16 at ratio 2 needs 32x32. A variant of another size, or
    // one that fails to load, is replaced by the base scaled up.
    QImage image(variantPath(file, ratio));
    const QSize target = (QSizeF(base.size()) * ratio).toSize();
    if (image.size() != target)
        image = base.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Composed in device pixels; the ratio is set on the finished pixmap.
    image.setDevicePixelRatio(1.0);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage tinted(const QImage &mask, const QColor &color)
{
    // Painting detaches this copy, so the caller's mask keeps its own pixels. SourceIn then
    // replaces the colour and keeps the mask's alpha.
    QImage result = mask;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

} // namespace

Icon::Icon(std::initializer_list<IconMaskAndColor> args, IconStyleOptions style)
    : m_masks(args)
    , m_style(style)
{}

Icon::Icon(const IconMaskAndColors &args, IconStyleOptions style)
    : m_masks(args)
    , m_style(style)
{}

// Without the Tint flag the theme colour in the pair is not used.
Icon::Icon(const FilePath &imageFileName)
    : m_masks({{imageFileName, Theme::TextColorNormal}})
    , m_style(None)
{}

FilePath Icon::imageFilePath() const
{
    return m_masks.isEmpty() ? FilePath() : m_masks.first().first;
}

QPixmap Icon::pixmap(qreal devicePixelRatio) const
{
    if (m_masks.isEmpty())
        return {};
    QImage result;
    for (const auto &[path, color] : m_masks) {
        QSize size;
        QImage mask = loadMask(path, devicePixelRatio, &size);
        if (mask.isNull())
            continue;
        // The first mask that loads fixes the canvas size; larger ones after it are clipped at the
        // right and bottom.
        if (result.isNull()) {
            result = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
            result.fill(Qt::transparent);
        }
        const QImage layer = (m_style & Tint) ? tinted(mask, creatorColor(color)) : mask;
        QPainter painter(&result);
        // Erases the mask's shape from the layers below, shifted by the gap in four directions: 1
        // pixel at ratio 1, 2 at ratio 2. This has to come before the layer is drawn, or it would
        // erase that too.
        if (m_style & PunchEdges) {
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            const int gap = qMax(1, qRound(devicePixelRatio));
            for (const QPoint offset :
                 {QPoint(-gap, 0), QPoint(gap, 0), QPoint(0, -gap), QPoint(0, gap)})
                painter.drawImage(offset, mask);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, layer);
    }
    if (result.isNull())
        return {};
    if (m_style & DropShadow) {
        QImage withShadow(result.size(), QImage::Format_ARGB32_Premultiplied);
        withShadow.fill(Qt::transparent);
        QPainter painter(&withShadow);
        painter.setOpacity(0.25);
        // The silhouette sits one logical pixel lower, within the same canvas, so a shadow below
        // the last row is cut off.
        painter.drawImage(QPoint(0, qMax(1, qRound(devicePixelRatio))), tinted(result, Qt::black));
        painter.setOpacity(1.0);
        painter.drawImage(0, 0, result);
        painter.end();
        result = withShadow;
    }
    QPixmap pixmap = QPixmap::fromImage(result);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon Icon::icon() const
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap pm = pixmap(ratio);
        if (!pm.isNull())
            icon.addPixmap(pm);
    }
    return icon;
}

} // namespace Utils
