#pragma once

#include <utils/id.h>

#include <QPointer>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
QT_END_NAMESPACE

namespace Core::Internal {

// The bottom area of the main window holding output panes (General Messages first), one at a
// time, with a header, and a row of buttons (placed in the status bar) that open and close
// them. A pane's button can flash to draw attention to new output.
class OutputPaneArea : public QWidget
{
    Q_OBJECT

public:
    explicit OutputPaneArea(QWidget *parent = nullptr);
    ~OutputPaneArea() override;

    // Takes ownership of widget. Panes are numbered from 1 in the order they are added; the
    // button shows the pane's number and title.
    QToolButton *addPane(Utils::Id id, const QString &title, QWidget *widget);
    QWidget *buttonBar() const { return m_buttonBar; }
    QToolButton *button(Utils::Id id) const;
    QWidget *pane(Utils::Id id) const;

    void showPane(Utils::Id id);
    void togglePane(Utils::Id id);
    void hidePanes();
    bool isPaneVisible(Utils::Id id) const;
    Utils::Id currentPane() const;

    // Highlights the pane's button: it blinks a few times and, while the pane is hidden, stays
    // highlighted until the pane is opened.
    void flashButton(Utils::Id id);
    bool isFlashing(Utils::Id id) const;
    bool isBlinking(Utils::Id id) const;

signals:
    void visibilityChanged(bool visible);
    void paneAdded(Utils::Id id, const QString &title, int number);

private:
    struct Pane
    {
        Utils::Id id;
        QString title;
        QPointer<QWidget> widget;
        QPointer<QToolButton> button;
        int blinksLeft = 0;
        bool flashing = false;
    };

    Pane *find(Utils::Id id);
    const Pane *find(Utils::Id id) const;
    void setButtonHighlighted(Pane &pane, bool on);
    void blink();
    void updateButtons();

    QList<Pane> m_panes;
    QLabel *m_title = nullptr;
    QStackedWidget *m_stack = nullptr;
    // Lives in the status bar once the main window places it there.
    QPointer<QWidget> m_buttonBar;
    QTimer *m_blinkTimer = nullptr;
};

} // namespace Core::Internal
