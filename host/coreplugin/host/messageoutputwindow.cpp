/*
 * Lines reach the view by two paths: the stored history is appended once while the view is built,
 * and later batches arrive through messagesWritten. Both go through append(), which decides about
 * scrolling. The pane wraps the view for the output area, passes its flash requests on as its own
 * flash, and offers no item navigation.
 */
#include <coreplugin/host/messageoutputwindow.h>

#include <coreplugin/coreconstants.h>
#include <coreplugin/host/messagelog.h>
#include <coreplugin/messagemanager.h>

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
    // The view keeps as many blocks as the history keeps lines; past that limit QPlainTextEdit
    // drops the oldest.
    setMaximumBlockCount(Host::maxMessageHistory());
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setPlaceholderText(tr("General messages appear here."));
    append(Host::messageHistory());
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
    // Must be read before appending, because new lines raise the maximum. While all text fits,
    // both values are 0 and the view counts as being at the end.
    const bool atEnd = bar->value() == bar->maximum();
    for (const QString &line : lines)
        appendPlainText(line);
    // Follow new output unless the user scrolled back to read.
    if (atEnd)
        bar->setValue(bar->maximum());
}

MessageOutputPane::MessageOutputPane(QObject *parent)
    : IOutputPane(parent)
    , m_window(new MessageOutputWindow)
{
    setId(Constants::GENERAL_MESSAGES_PANE);
    setDisplayName(tr("General Messages"));
    // Panes with something to act on (a chat, build output) come first; this one is the
    // last resort.
    setPriorityInStatusBar(-100);
    connect(m_window, &MessageOutputWindow::flashRequested, this, &IOutputPane::flash);
}

MessageOutputPane::~MessageOutputPane()
{
    // If a parent widget has already deleted the view, the QPointer is null and this does nothing.
    delete m_window;
}

QWidget *MessageOutputPane::outputWidget(QWidget *)
{
    return m_window;
}

void MessageOutputPane::clearContents()
{
    m_window->clear();
}

void MessageOutputPane::setFocus()
{
    m_window->setFocus(Qt::OtherFocusReason);
}

bool MessageOutputPane::hasFocus() const
{
    return m_window->hasFocus();
}

bool MessageOutputPane::canFocus() const
{
    return true;
}

bool MessageOutputPane::canNavigate() const
{
    return false;
}

bool MessageOutputPane::canNext() const
{
    return false;
}

bool MessageOutputPane::canPrevious() const
{
    return false;
}

void MessageOutputPane::goToNext() {}

void MessageOutputPane::goToPrev() {}

} // namespace Core::Internal
