#pragma once

#include "textsuggestion.h"

#include <coreplugin/editormanager/ieditor.h>
#include <coreplugin/editormanager/ieditorfactory.h>
#include <utils/multitextcursor.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QSharedPointer>

#include <memory>
#include <optional>
#include <vector>

namespace TextEditor {

class TextDocument;

// The plain-text editor widget. It keeps several cursors (Alt+click adds one, Escape goes back to
// one, typed text goes to all) and shows one suggestion at a time, inline in a dimmed colour, the
// lines after the first below the cursor line, with the user's text after the cursor kept in
// place behind it. Tab accepts a suggestion whole, Ctrl+Right (the platform's next-word key) by
// word and Alt+Right by line; Escape, a click, a cursor move or an edit that is not the
// suggestion's next text drops it.
class TextEditorWidget : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextEditorWidget(QWidget *parent = nullptr);
    ~TextEditorWidget() override;

    // The widget of the current editor, or null.
    static TextEditorWidget *currentTextEditorWidget();
    static TextEditorWidget *fromEditor(const Core::IEditor *editor);

    void setTextDocument(const QSharedPointer<TextDocument> &document);
    TextDocument *textDocument() const { return m_document.data(); }
    QSharedPointer<TextDocument> textDocumentPtr() const { return m_document; }

    // Takes the suggestion and shows it, replacing any other. Nothing is shown for a suggestion
    // of another document or at no place in this one, in a read-only editor, or while
    // suggestions are blocked.
    void insertSuggestion(std::unique_ptr<TextSuggestion> &&suggestion);
    void clearSuggestion();
    TextSuggestion *currentSuggestion() const { return m_suggestion.get(); }
    bool suggestionVisible() const { return currentSuggestion() != nullptr; }

    // While the returned object lives, no suggestion is shown.
    using SuggestionBlocker = std::shared_ptr<void>;
    SuggestionBlocker blockSuggestions();
    bool suggestionsBlocked() const { return !m_suggestionBlocker.expired(); }

    Utils::MultiTextCursor multiTextCursor() const;
    void setMultiTextCursor(const Utils::MultiTextCursor &cursor);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Accept { Whole, Word, Line };
    static std::optional<Accept> acceptFor(const QKeyEvent *event);
    void accept(Accept part);
    void followCursor();
    void onContentsChange(int position, int charsRemoved, int charsAdded);
    void onCursorPositionChanged();
    void showSuggestion();
    void hideSuggestion();
    void revealSuggestion(const QTextBlock &block);
    void dropSuggestion(std::unique_ptr<TextSuggestion> &&suggestion);
    bool handleMultiCursorKey(QKeyEvent *event);

    QSharedPointer<TextDocument> m_document;
    std::unique_ptr<TextSuggestion> m_suggestion;
    // Suggestions replaced while one of their own calls is running, deleted once it returned.
    std::vector<std::unique_ptr<TextSuggestion>> m_retiredSuggestions;
    int m_suggestionCallDepth = 0;
    // Marks the block whose layout shows the suggestion; a cursor stays valid through edits.
    QTextCursor m_shownAt;
    std::weak_ptr<void> m_suggestionBlocker;
    QList<QTextCursor> m_additionalCursors;
};

// The editor of one text document.
class BaseTextEditor : public Core::IEditor
{
    Q_OBJECT

public:
    BaseTextEditor();
    ~BaseTextEditor() override;

    // The current editor when it is a text editor, or null.
    static BaseTextEditor *currentTextEditor();

    Core::IDocument *document() const override;
    TextDocument *textDocument() const;
    TextEditorWidget *editorWidget() const { return m_widget; }

private:
    QPointer<TextEditorWidget> m_widget;
    // The editor keeps its document even when a parent deleted the widget first.
    QSharedPointer<TextDocument> m_document;
};

// Opens every text file (every type that descends from "text/plain") in a BaseTextEditor. One
// exists while the library is loaded; more may be made.
class TextEditorFactory : public Core::IEditorFactory
{
public:
    TextEditorFactory();
};

} // namespace TextEditor
