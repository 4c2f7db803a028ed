#include <utils/theme/theme.h>

#include <QApplication>
#include <QtTest>

using namespace Utils;

// The built-in themes set the colours plug-ins read through creatorColor, and the palette
// every widget draws with.
class tst_Theme : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(setCreatorTheme({})); }

    void builtInThemeSetsColoursAndPalette_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << true;
    }

    void builtInThemeSetsColoursAndPalette()
    {
        QFETCH(QString, theme);
        QFETCH(bool, dark);

        QVERIFY(setCreatorTheme(theme));
        QCOMPARE(Theme::creatorTheme()->id(), theme);
        QCOMPARE(Theme::creatorTheme()->isDark(), dark);
        const QColor background = creatorColor(Theme::BackgroundColorNormal);
        QCOMPARE(background.lightness() < 128, dark);
        QCOMPARE(QApplication::palette().color(QPalette::Base), background);
        QCOMPARE(QApplication::palette().color(QPalette::Window).lightness() < 128, dark);
        // Text stays readable on the background.
        QVERIFY(qAbs(creatorColor(Theme::TextColorNormal).lightness() - background.lightness())
                > 120);
        QWidget widget;
        QCOMPARE(widget.palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Window));
    }

    void theThemesDifferAndTheDesktopComesBack()
    {
        const QPalette desktop = QApplication::palette();
        QVERIFY(setCreatorTheme("light"));
        const QColor light = creatorColor(Theme::BackgroundColorNormal);
        QVERIFY(setCreatorTheme("dark"));
        QVERIFY(creatorColor(Theme::BackgroundColorNormal) != light);

        QVERIFY(setCreatorTheme({}));
        QVERIFY(Theme::creatorTheme()->id().isEmpty());
        QCOMPARE(QApplication::palette().color(QPalette::Base), desktop.color(QPalette::Base));
    }

    void unknownThemeChangesNothing()
    {
        QVERIFY(setCreatorTheme("dark"));
        const QColor before = creatorColor(Theme::BackgroundColorNormal);
        QVERIFY(!setCreatorTheme("blue"));
        QCOMPARE(Theme::creatorTheme()->id(), QString("dark"));
        QCOMPARE(creatorColor(Theme::BackgroundColorNormal), before);
    }
};

QTEST_MAIN(tst_Theme)

#include "tst_theme.moc"
