/*
 * Fills a read-only text view with the stored message history, then appends each new batch as it
 * is written and passes on requests to flash.
 */
#include "messageoutputwindow.h"

#include "messagemanager.h"

#include <QFontDatabase>
#include <QScrollBar>

namespace Core::Internal {

MessageOutputWindow::MessageOutputWindow(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName("GeneralMessages");
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Uses the history's own limit, so the oldest lines drop out of the view as new ones arrive.
    setMaximumBlockCount(MessageManager::maxHistory());
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setPlaceholderText(tr("General messages appear here."));
    append(MessageManager::history());
    connect(MessageManager::instance(),
            &MessageManager::messagesWritten,
            this,
            [this](const QStringList &lines, bool flash) {
                append(lines);
                if (flash)
                    emit flashRequested();
            });
}

void MessageOutputWindow::append(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar *bar = verticalScrollBar();
    // Must be read before appending, which raises the maximum. At 40 of 40 the view follows to the
    // new end; at 10 of 40 it stays put.
    const bool atEnd = bar->value() == bar->maximum();
    for (const QString &line : lines)
        appendPlainText(line);
    // Follow new output unless the user scrolled back to read.
    if (atEnd)
        bar->setValue(bar->maximum());
}

} // namespace Core::Internal
