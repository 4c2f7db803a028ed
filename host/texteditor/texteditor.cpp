#include "texteditor.h"

#include "textdocument.h"

#include <coreplugin/editormanager/editormanager.h>
#include <utils/qtcassert.h>

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace TextEditor {

// Runs a suggestion's own code: suggestions it replaces meanwhile are deleted only afterwards, and
// the edits it makes are not taken for the user's.
class SuggestionCall
{
public:
    explicit SuggestionCall(int &depth)
        : m_depth(depth)
    {
        // A counter rather than a flag, so that after a nested call ends the outer one still
        // counts as running.
        ++m_depth;
    }
    ~SuggestionCall() { --m_depth; }

private:
    int &m_depth;
};

TextEditorWidget::TextEditorWidget(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    connect(this,
            &QPlainTextEdit::cursorPositionChanged,
            this,
            &TextEditorWidget::onCursorPositionChanged);
    setTextDocument(QSharedPointer<TextDocument>::create());
}

TextEditorWidget::~TextEditorWidget()
{
    // The document is shared and may outlive this widget, so the pre-edit text must come off its
    // layout while the widget can still reach it.
    clearSuggestion();
    m_retiredSuggestions.clear();
}

TextEditorWidget *TextEditorWidget::currentTextEditorWidget()
{
    BaseTextEditor *editor = BaseTextEditor::currentTextEditor();
    return editor ? editor->editorWidget() : nullptr;
}

TextEditorWidget *TextEditorWidget::fromEditor(const Core::IEditor *editor)
{
    auto textEditor = qobject_cast<const BaseTextEditor *>(editor);
    return textEditor ? textEditor->editorWidget() : nullptr;
}

void TextEditorWidget::setTextDocument(const QSharedPointer<TextDocument> &document)
{
    QTC_ASSERT(document, return );
    clearSuggestion();
    m_additionalCursors.clear();
    if (m_document)
        disconnect(m_document->document(), nullptr, this, nullptr);
    // The editor lets go of the old text document only here: it must outlive the switch.
    const QSharedPointer<TextDocument> previous = std::exchange(m_document, document);
    setDocument(document->document());
    // The text is drawn in the document's font: a document made elsewhere has the
    // application's, not this editor's fixed-pitch one.
    document->document()->setDefaultFont(font());
    connect(document->document(),
            &QTextDocument::contentsChange,
            this,
            &TextEditorWidget::onContentsChange);
    // A file that must not be saved makes the editor read-only; other changes of the document
    // leave the editor's own read-only state alone.
    auto followFile = [this, fileReadOnly = false]() mutable {
        if (m_document->isFileReadOnly() != fileReadOnly) {
            fileReadOnly = m_document->isFileReadOnly();
            setReadOnly(fileReadOnly);
        }
    };
    connect(document.data(), &Core::IDocument::changed, this, followFile);
    followFile();
}

void TextEditorWidget::insertSuggestion(std::unique_ptr<TextSuggestion> &&suggestion)
{
    // The shown suggestion goes even if the new one is then refused, so passing null simply clears
    // it.
    clearSuggestion();
    if (!suggestion || suggestionsBlocked() || isReadOnly())
        return;
    QTC_ASSERT(suggestion->sourceDocument() == document(), return );
    const int position = suggestion->currentPosition();
    // characterCount() includes the final paragraph separator: "abc" counts 4, so positions 0 to 3
    // are accepted and 3 is the end of the text.
    if (position < 0 || position >= document()->characterCount()
        || suggestion->remainingText().isEmpty()) {
        return;
    }
    m_suggestion = std::move(suggestion);
    showSuggestion();
}

void TextEditorWidget::clearSuggestion()
{
    if (!m_suggestion)
        return;
    hideSuggestion();
    dropSuggestion(std::move(m_suggestion));
}

// Takes a reference to the caller's pointer, so both branches leave it null. During a suggestion's
// own call the object may be the one running, so it is parked and deleted by the caller once that
// call has returned.
void TextEditorWidget::dropSuggestion(std::unique_ptr<TextSuggestion> &&suggestion)
{
    if (m_suggestionCallDepth > 0)
        m_retiredSuggestions.push_back(std::move(suggestion));
    else
        suggestion.reset();
}

TextEditorWidget::SuggestionBlocker TextEditorWidget::blockSuggestions()
{
    clearSuggestion();
    // Callers share one token, and the widget keeps only a weak reference to it. The token
    // therefore lives until the last caller lets go, and a later call makes a new one.
    SuggestionBlocker blocker = m_suggestionBlocker.lock();
    if (!blocker) {
        blocker = std::make_shared<int>(0);
        m_suggestionBlocker = blocker;
    }
    return blocker;
}

// The suggestion is put into the layout of its block as pre-edit text, the way input methods
// show text being composed: the layout makes room for it, so the text after the cursor moves
// right instead of being covered, and line separators put the further lines below the cursor
// line. The document itself does not change.
void TextEditorWidget::showSuggestion()
{
    hideSuggestion();
    const int position = m_suggestion->currentPosition();
    QString text = m_suggestion->remainingText();
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);

    const QTextBlock block = document()->findBlock(position);
    QTextLayout *layout = block.layout();
    const int column = position - block.position();
    layout->setPreeditArea(column, text);
    QTextLayout::FormatRange dimmed;
    dimmed.start = column;
    dimmed.length = int(text.size());
    dimmed.format.setForeground(palette().color(QPalette::PlaceholderText));
    layout->setFormats({dimmed});

    m_shownAt = QTextCursor(document());
    m_shownAt.setPosition(position);
    // Text typed at the suggestion goes after this mark, which so stays in the shown block even
    // when the typing splits it.
    m_shownAt.setKeepPositionOnInsert(true);
    document()->markContentsDirty(block.position(), block.length());
    viewport()->update();
    revealSuggestion(block);
}

// A suggestion of several lines shown at the bottom of the view would be cut off: scroll it
// into view, as far as the cursor line stays in view.
void TextEditorWidget::revealSuggestion(const QTextBlock &block)
{
    const qreal lineHeight = fontMetrics().lineSpacing();
    const QRectF shown = blockBoundingGeometry(block).translated(contentOffset());
    const qreal below = shown.bottom() - viewport()->height();
    if (below <= 0 || lineHeight <= 0)
        return;
    const int lines = std::min(int(std::ceil(below / lineHeight)),
                               int(std::floor(cursorRect().top() / lineHeight)));
    if (lines > 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
}

void TextEditorWidget::hideSuggestion()
{
    if (m_shownAt.isNull())
        return;
    // The block is found through the mark, not the suggestion's position, because the mark moves
    // along with edits made since the suggestion was shown.
    const QTextBlock block = m_shownAt.block();
    m_shownAt = QTextCursor();
    if (!block.isValid())
        return;
    QTextLayout *layout = block.layout();
    layout->setPreeditArea(-1, QString());
    layout->clearFormats();
    document()->markContentsDirty(block.position(), block.length());
    viewport()->update();
}

// After the user typed at the suggestion, or a partial accept put some of it in: keep what is
// left of it, if the suggestion agrees, and show it at the cursor.
void TextEditorWidget::followCursor()
{
    bool keep = false;
    {
        SuggestionCall call(m_suggestionCallDepth);
        // The suggestion may clear or replace itself in here. The counter keeps the object alive
        // until the call returns, which is why the retired ones are deleted only after this scope
        // and m_suggestion is then checked again.
        keep = m_suggestion->filterSuggestions(this);
    }
    m_retiredSuggestions.clear();
    if (!m_suggestion)
        return;
    // Must match the cursor from now on: onCursorPositionChanged() clears a suggestion whose
    // position differs, and the next typed text is compared with this position.
    m_suggestion->setCurrentPosition(textCursor().position());
    if (!keep || m_suggestion->remainingText().isEmpty()) {
        clearSuggestion();
        return;
    }
    showSuggestion();
}

void TextEditorWidget::onContentsChange(int position, int charsRemoved, int charsAdded)
{
    if (!m_suggestion || m_suggestionCallDepth > 0)
        return;
    // Only a pure insertion right at the suggestion counts as typing along. With the suggestion at
    // 12, a character added at 12 is followed, while one added at 5 or a deletion clears it.
    if (charsRemoved > 0 || charsAdded <= 0 || position != m_suggestion->currentPosition()) {
        clearSuggestion();
        return;
    }
    followCursor();
}

void TextEditorWidget::onCursorPositionChanged()
{
    // Typing along also moves the cursor, but followCursor() has stored the new position by then,
    // so only other moves clear the suggestion.
    if (m_suggestion && m_suggestionCallDepth == 0
        && textCursor().position() != m_suggestion->currentPosition()) {
        clearSuggestion();
    }
}

std::optional<TextEditorWidget::Accept> TextEditorWidget::acceptFor(const QKeyEvent *event)
{
    // The keypad flag is dropped because macOS sets it for arrow keys too, and Alt+Right would
    // otherwise not compare equal. Tab counts only without modifiers; Backtab counts with any, as
    // it normally arrives with Shift.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && (modifiers == Qt::NoModifier || event->key() == Qt::Key_Backtab)) {
        return Accept::Whole;
    }
    if (event->matches(QKeySequence::MoveToNextWord))
        return Accept::Word;
    if (event->key() == Qt::Key_Right && modifiers == Qt::AltModifier)
        return Accept::Line;
    return std::nullopt;
}

void TextEditorWidget::accept(Accept part)
{
    // Off the layout before the suggestion edits the block it is shown in.
    hideSuggestion();
    // True means the suggestion is finished and gets cleared. False means some of it may be left,
    // so followCursor() moves it to the cursor and shows it again.
    bool done = false;
    {
        SuggestionCall call(m_suggestionCallDepth);
        switch (part) {
        case Accept::Whole:
            done = m_suggestion->apply();
            break;
        case Accept::Word:
            done = m_suggestion->applyWord(this);
            break;
        case Accept::Line:
            done = m_suggestion->applyLine(this);
            break;
        }
    }
    m_retiredSuggestions.clear();
    // The suggestion's own code may have cleared it, and then nothing is left to follow.
    if (!m_suggestion)
        return;
    if (done)
        clearSuggestion();
    else
        followCursor();
    ensureCursorVisible();
}

bool TextEditorWidget::event(QEvent *event)
{
    // Keys the suggestion or the extra cursors use must reach keyPressEvent, whatever shortcuts
    // the window has for them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto keyEvent = static_cast<QKeyEvent *>(event);
        const bool escape
            = keyEvent->key() == Qt::Key_Escape && keyEvent->modifiers() == Qt::NoModifier;
        // Uses the same acceptFor() test as keyPressEvent(), so a key claimed here is one that is
        // handled there. Other keys keep their shortcuts.
        if ((m_suggestion && (escape || acceptFor(keyEvent)))
            || (escape && !m_additionalCursors.isEmpty())) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void TextEditorWidget::keyPressEvent(QKeyEvent *event)
{
    // The suggestion comes before the extra cursors: with both present, the first Escape removes
    // the suggestion and the second the cursors.
    if (m_suggestion) {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            clearSuggestion();
            event->accept();
            return;
        }
        if (const std::optional<Accept> part = acceptFor(event)) {
            accept(*part);
            event->accept();
            return;
        }
    }
    if (!m_additionalCursors.isEmpty() && handleMultiCursorKey(event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

// Returns false for a key it doesn't handle. That key then goes to QPlainTextEdit, which applies
// it to the main cursor alone and leaves the extra cursors in place.
bool TextEditorWidget::handleMultiCursorKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_additionalCursors.clear();
        viewport()->update();
        event->accept();
        return true;
    }
    // Checked after Escape, so the extra cursors can be dismissed in a read-only editor too.
    if (isReadOnly())
        return false;

    enum class Edit { Insert, DeleteBack, DeleteForward } edit = Edit::Insert;
    QString text;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
        edit = Edit::DeleteBack;
    } else if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        edit = Edit::DeleteForward;
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
               && modifiers == Qt::NoModifier) {
        text = QStringLiteral("\n");
    } else {
        text = event->text();
        // Arrow and function keys carry no printable text and fall through, as do Ctrl and Meta
        // combinations. Tab is not printable to isPrint(), so it is let in by name.
        const bool printable = !text.isEmpty() && !text.at(0).isNonCharacter()
                               && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'));
        if (!printable || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
    }

    QTextCursor main = textCursor();
    // One edit block: one undo step and one change notification for all cursors.
    main.beginEditBlock();
    QList<QTextCursor> cursors = m_additionalCursors;
    cursors.append(main);
    // QTextCursor objects shift with edits made through others. With cursors at 1 and 3 in "abc",
    // typing "x" first gives "axbc" and moves the second cursor to 4, so the result is "axbcx".
    for (QTextCursor &cursor : cursors) {
        switch (edit) {
        case Edit::Insert:
            cursor.insertText(text);
            break;
        case Edit::DeleteBack:
            cursor.deletePreviousChar();
            break;
        case Edit::DeleteForward:
            cursor.deleteChar();
            break;
        }
    }
    main.endEditBlock();
    // The main cursor was appended last, so the last entry becomes the main cursor again and the
    // others stay extra.
    m_additionalCursors = cursors.mid(0, cursors.size() - 1);
    setTextCursor(cursors.last());
    ensureCursorVisible();
    viewport()->update();
    event->accept();
    return true;
}

void TextEditorWidget::mousePressEvent(QMouseEvent *event)
{
    clearSuggestion();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::AltModifier) {
        // Alt+click adds a cursor at the clicked place. A left click with other modifiers, or
        // none, drops the extra cursors and moves the main one as usual.
        const QTextCursor added = cursorForPosition(event->position().toPoint());
        setMultiTextCursor([&] {
            Utils::MultiTextCursor cursors = multiTextCursor();
            cursors.addCursor(added);
            return cursors;
        }());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !m_additionalCursors.isEmpty()) {
        m_additionalCursors.clear();
        viewport()->update();
    }
    QPlainTextEdit::mousePressEvent(event);
}

void TextEditorWidget::inputMethodEvent(QInputMethodEvent *event)
{
    // An input method composing text uses the same pre-edit area the suggestion is shown in.
    if (!event->preeditString().isEmpty())
        clearSuggestion();
    QPlainTextEdit::inputMethodEvent(event);
    // An event without pre-edit text makes the base class empty the pre-edit area, so a suggestion
    // that is still alive is put back. Committed text may have cleared it in the meantime, hence
    // the check after the call.
    if (m_suggestion)
        showSuggestion();
}

void TextEditorWidget::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (m_additionalCursors.isEmpty())
        return;
    QPainter painter(viewport());
    // The base class draws only the main cursor. The extra ones are painted over the text as solid
    // bars at least one pixel wide, and they don't blink.
    for (const QTextCursor &cursor : std::as_const(m_additionalCursors)) {
        const QRect rect = cursorRect(cursor);
        painter.fillRect(QRect(rect.left(), rect.top(), qMax(1, cursorWidth()), rect.height()),
                         palette().color(QPalette::Text));
    }
}

Utils::MultiTextCursor TextEditorWidget::multiTextCursor() const
{
    QList<QTextCursor> cursors = m_additionalCursors;
    // The main cursor goes last, which is where setMultiTextCursor() looks for it, so passing a
    // result back keeps the roles.
    cursors.append(textCursor());
    return Utils::MultiTextCursor(cursors);
}

void TextEditorWidget::setMultiTextCursor(const Utils::MultiTextCursor &cursor)
{
    QList<QTextCursor> cursors = cursor.cursors();
    // A widget has at least its main cursor, so an empty set changes nothing.
    if (cursors.isEmpty())
        return;
    const QTextCursor main = cursors.takeLast();
    m_additionalCursors = cursors;
    setTextCursor(main);
    viewport()->update();
}

BaseTextEditor::BaseTextEditor()
    : m_widget(new TextEditorWidget)
    , m_document(m_widget->textDocumentPtr())
{
    setWidget(m_widget);
}

BaseTextEditor::~BaseTextEditor() = default;

BaseTextEditor *BaseTextEditor::currentTextEditor()
{
    return qobject_cast<BaseTextEditor *>(Core::EditorManager::currentEditor());
}

Core::IDocument *BaseTextEditor::document() const
{
    return textDocument();
}

TextDocument *BaseTextEditor::textDocument() const
{
    return m_document.data();
}

TextEditorFactory::TextEditorFactory()
{
    setId("Core.PlainTextEditor");
    setDisplayName(QStringLiteral("Plain Text Editor"));
    addMimeType(QStringLiteral("text/plain"));
    // Only the function is stored at library load. The widget is created when it is called, as
    // widgets need a running QApplication.
    setEditorCreator([] { return new BaseTextEditor; });
}

// Loading the library makes text files openable.
static TextEditorFactory defaultTextEditorFactory;

} // namespace TextEditor
