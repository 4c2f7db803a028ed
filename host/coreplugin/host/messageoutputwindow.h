#pragma once

#include <coreplugin/ioutputpane.h>

#include <QPlainTextEdit>
#include <QPointer>

namespace Core::Internal {

// The General Messages view: a read-only view of every line written through MessageManager,
// those written before it existed included.
class MessageOutputWindow : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MessageOutputWindow(QWidget *parent = nullptr);

signals:
    // A flashing write arrived: the pane's button should draw attention.
    void flashRequested();

private:
    void append(const QStringList &lines);
};

// The General Messages pane of the output area. It owns its view.
class MessageOutputPane : public IOutputPane
{
    Q_OBJECT

public:
    explicit MessageOutputPane(QObject *parent = nullptr);
    ~MessageOutputPane() override;

    MessageOutputWindow *window() const { return m_window; }

    QWidget *outputWidget(QWidget *parent) override;
    void clearContents() override;
    void setFocus() override;
    bool hasFocus() const override;
    bool canFocus() const override;
    bool canNavigate() const override;
    bool canNext() const override;
    bool canPrevious() const override;
    void goToNext() override;
    void goToPrev() override;

private:
    QPointer<MessageOutputWindow> m_window;
};

} // namespace Core::Internal
