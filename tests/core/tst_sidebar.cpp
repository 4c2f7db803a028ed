#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/inavigationwidgetfactory.h>
#include <coreplugin/host/mainwindow.h>
#include <coreplugin/host/navigationwidget.h>
#include <coreplugin/host/outputpanearea.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Core;
using namespace Core::Internal;

namespace {

// Makes a fresh editor each time, with one dock tool button, as a plug-in's factory does.
class CountingFactory : public INavigationWidgetFactory
{
public:
    CountingFactory(const char *id, int priority, const QKeySequence &keys)
    {
        setId(id);
        setDisplayName(QString::fromLatin1(id) + " View");
        setPriority(priority);
        setActivationSequence(keys);
    }

    NavigationView createWidget() override
    {
        ++made;
        auto widget = new QPlainTextEdit;
        widget->setObjectName(id().toString() + QString::number(made));
        lastWidget = widget;
        auto button = new QToolButton;
        button->setText(id().toString() + " tool");
        lastButton = button;
        return {widget, {button}};
    }

    int made = 0;
    QPointer<QPlainTextEdit> lastWidget;
    QPointer<QToolButton> lastButton;
};

const QKeySequence alphaKeys(Qt::CTRL | Qt::ALT | Qt::Key_C);
const QKeySequence betaKeys(Qt::CTRL | Qt::ALT | Qt::Key_B);

} // namespace

class tst_SideBar : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<MainWindow>();
        m_alpha = std::make_unique<CountingFactory>("Alpha", 100, alphaKeys);
        m_beta = std::make_unique<CountingFactory>("Beta", 500, betaKeys);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_alpha.reset();
        m_beta.reset();
    }

    void chooserListsTheFactoriesByPriority()
    {
        QComboBox *chooser = m_window->navigationWidget()->viewChooser();
        QCOMPARE(chooser->count(), 2);
        QCOMPARE(chooser->itemText(0), QString("Beta View"));
        QCOMPARE(chooser->itemText(1), QString("Alpha View"));
        // The side bar waits for the user: nothing is made before a view is opened.
        QVERIFY(m_window->navigationWidget()->isHidden());
        QCOMPARE(m_alpha->made + m_beta->made, 0);
    }

    void activationShortcutOpensItsViewAndSwitchesViews_data()
    {
        QTest::addColumn<bool>("switchByChooser");
        QTest::newRow("the other factory's shortcut") << false;
        QTest::newRow("the view chooser") << true;
    }

    void activationShortcutOpensItsViewAndSwitchesViews()
    {
        QFETCH(bool, switchByChooser);
        NavigationWidget *sideBar = m_window->navigationWidget();

        QTest::keySequence(m_window.get(), alphaKeys);
        QVERIFY(sideBar->isVisible());
        QCOMPARE(sideBar->currentFactory(), Utils::Id("Alpha"));
        QCOMPARE(m_alpha->made, 1);
        QCOMPARE(sideBar->currentView(), m_alpha->lastWidget.data());
        QVERIFY(m_alpha->lastWidget->isVisible());
        QVERIFY(m_alpha->lastWidget->hasFocus());
        QVERIFY(m_alpha->lastButton->isVisible());
        QCOMPARE(sideBar->viewChooser()->currentText(), QString("Alpha View"));
        // It stands left of the editor and output areas, at a usable width.
        QCoreApplication::sendPostedEvents();
        QVERIFY(sideBar->width() >= 150);
        QVERIFY(sideBar->mapTo(m_window.get(), QPoint()).x()
                < m_window->outputPaneArea()->mapTo(m_window.get(), QPoint()).x());

        if (switchByChooser) {
            QComboBox *chooser = sideBar->viewChooser();
            emit chooser->activated(chooser->findText("Beta View"));
        } else {
            QTest::keySequence(m_window.get(), betaKeys);
        }
        QCOMPARE(sideBar->currentFactory(), Utils::Id("Beta"));
        QCOMPARE(m_beta->made, 1);
        QCOMPARE(sideBar->currentView(), m_beta->lastWidget.data());
        QVERIFY(m_beta->lastWidget->isVisible());
        QVERIFY(!m_alpha->lastWidget->isVisible());
        QVERIFY(!m_alpha->lastButton->isVisible());
        QVERIFY(m_beta->lastButton->isVisible());
        QCOMPARE(sideBar->viewChooser()->currentText(), QString("Beta View"));

        // Back to the first view: the same widget, with what the user left in it.
        m_alpha->lastWidget->setPlainText("kept");
        QTest::keySequence(m_window.get(), alphaKeys);
        QCOMPARE(m_alpha->made, 1);
        QCOMPARE(sideBar->currentView(), m_alpha->lastWidget.data());
        QCOMPARE(m_alpha->lastWidget->toPlainText(), QString("kept"));
    }

    void closeButtonHidesTheSideBarAndTheViewsStay()
    {
        NavigationWidget *sideBar = m_window->navigationWidget();
        QTest::keySequence(m_window.get(), betaKeys);
        const QPointer<QPlainTextEdit> view = m_beta->lastWidget;
        QVERIFY(sideBar->isVisible());

        sideBar->closeButton()->click();
        QVERIFY(sideBar->isHidden());
        QVERIFY(view);

        Command *toggle = ActionManager::command("QtCreator.ToggleLeftSidebar");
        QVERIFY(toggle);
        toggle->action()->trigger();
        QVERIFY(sideBar->isVisible());
        QCOMPARE(sideBar->currentView(), view.data());
        QCOMPARE(m_beta->made, 1);
        QVERIFY(toggle->action()->isChecked());
        toggle->action()->trigger();
        QVERIFY(sideBar->isHidden());
        QVERIFY(!toggle->action()->isChecked());

        // Its key, as on the platform.
#ifdef Q_OS_MACOS
        const QKeySequence sideBarKey(Qt::CTRL | Qt::Key_0);
#else
        const QKeySequence sideBarKey(Qt::ALT | Qt::Key_0);
#endif
        QTest::keySequence(m_window.get(), sideBarKey);
        QVERIFY(sideBar->isVisible());
        QCOMPARE(sideBar->currentView(), view.data());
        QTest::keySequence(m_window.get(), sideBarKey);
        QVERIFY(sideBar->isHidden());
    }

    void theSideBarOwnsItsViews()
    {
        NavigationWidget *sideBar = m_window->navigationWidget();
        QTest::keySequence(m_window.get(), alphaKeys);
        QTest::keySequence(m_window.get(), betaKeys);
        const QPointer<QPlainTextEdit> alphaView = m_alpha->lastWidget;
        const QPointer<QToolButton> alphaButton = m_alpha->lastButton;
        const QPointer<QPlainTextEdit> betaView = m_beta->lastWidget;
        QVERIFY(alphaView && betaView && alphaButton);

        // A factory that goes takes its view and its place in the chooser with it.
        m_alpha.reset();
        QVERIFY(!alphaView);
        QVERIFY(!alphaButton);
        QCOMPARE(sideBar->viewChooser()->count(), 1);
        QCOMPARE(sideBar->currentView(), betaView.data());

        // The window deletes the views it was given.
        m_window.reset();
        QVERIFY(!betaView);
    }

private:
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<CountingFactory> m_alpha;
    std::unique_ptr<CountingFactory> m_beta;
};

QTEST_MAIN(tst_SideBar)

#include "tst_sidebar.moc"
