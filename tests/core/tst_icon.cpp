#include <utils/icon.h>
#include <utils/theme/theme.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace Utils;

// Icons are drawn from mask images: each mask is painted in its theme colour.
class tst_Icon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A 16x16 mask: opaque black left half, transparent right half; and its 2x variant
        // with an opaque top half instead, so the test can tell which one was used.
        QImage mask(16, 16, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        QPainter(&mask).fillRect(0, 0, 8, 16, Qt::black);
        QVERIFY(mask.save(m_dir.filePath("mask.png")));
        QImage mask2x(32, 32, QImage::Format_ARGB32);
        mask2x.fill(Qt::transparent);
        QPainter(&mask2x).fillRect(0, 0, 32, 16, Qt::black);
        QVERIFY(mask2x.save(m_dir.filePath("mask@2x.png")));
    }

    void maskIsPaintedInThemeColour_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("tinted");

        QTest::newRow("tool bar style (7)") << int(Icon::ToolBarStyle) << true;
        QTest::newRow("tint only") << int(Icon::Tint) << true;
        QTest::newRow("no tint keeps the image") << int(Icon::None) << false;
    }

    void maskIsPaintedInThemeColour()
    {
        QFETCH(int, style);
        QFETCH(bool, tinted);
        QCOMPARE(int(Icon::ToolBarStyle), 7);

        const Icon icon({{FilePath::fromString(m_dir.filePath("mask.png")), Theme::IconsBaseColor}},
                        Icon::IconStyleOptions(style));
        const QImage image = icon.pixmap(1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(16, 16));
        const QColor inside = image.pixelColor(3, 8);
        const QColor expected = tinted ? creatorColor(Theme::IconsBaseColor) : QColor(Qt::black);
        QCOMPARE(inside.rgb(), expected.rgb());
        QCOMPARE(inside.alpha(), 255);
        QCOMPARE(image.pixelColor(13, 8).alpha(), 0);
    }

    void doubleResolutionVariantIsUsed()
    {
        const Icon icon({{FilePath::fromString(m_dir.filePath("mask.png")), Theme::IconsBaseColor}},
                        Icon::Tint);
        const QPixmap pixmap = icon.pixmap(2.0);
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(32, 32));
        // Top half opaque, bottom half clear: the @2x file, not the 1x one scaled up.
        QCOMPARE(image.pixelColor(28, 4).alpha(), 255);
        QCOMPARE(image.pixelColor(4, 28).alpha(), 0);

        const QIcon qicon = icon.icon();
        QVERIFY(!qicon.isNull());
        QCOMPARE(qicon.availableSizes().size(), 2);
    }

    void missingImageGivesEmptyIconWithoutCrash()
    {
        const Icon icon(
            {{FilePath::fromString(m_dir.filePath("nothere.png")), Theme::IconsBaseColor}});
        QVERIFY(icon.pixmap().isNull());
        QVERIFY(icon.icon().isNull());
        QCOMPARE(icon.imageFilePath(), FilePath::fromString(m_dir.filePath("nothere.png")));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_Icon)

#include "tst_icon.moc"
