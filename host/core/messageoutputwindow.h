#pragma once

#include <QPlainTextEdit>

namespace Core::Internal {

// The General Messages pane: a read-only view of every line written through MessageManager,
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

} // namespace Core::Internal
