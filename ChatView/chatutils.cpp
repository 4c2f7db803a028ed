#include "chatutils.h"

#include "chatviewlibrary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QTextCursor>
#include <QTextDocument>

#include <texteditor/texteditor.h>

namespace Tesselo::Chat {

ChatUtils::ChatUtils(QObject *parent)
    : QObject(parent)
{}

void ChatUtils::copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace Tesselo::Chat

namespace Tesselo::Chat {

bool ChatUtils::insertAtCursor(const QString &text)
{
    TextEditor::TextEditorWidget *editor = TextEditor::TextEditorWidget::currentTextEditorWidget();
    if (!editor || editor->isReadOnly())
        return false;
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
    editor->setFocus(Qt::OtherFocusReason);
    return true;
}

void ChatUtils::checkSetup()
{
    ChatViewLibrary::checkSetup();
}

void ChatUtils::renderMarkdown(QQuickTextDocument *document, const QString &markdown)
{
    if (!document || !document->textDocument())
        return;
    // A line break in a reply is a line break, as models write and chats show them, not the
    // space Markdown makes of a single one: each becomes a hard break (two spaces before it).
    QString text = markdown;
    text.replace(QLatin1Char('\n'), QLatin1String("  \n"));
    document->textDocument()->setMarkdown(
        text,
        QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                        | QTextDocument::MarkdownNoHTML));
}

} // namespace Tesselo::Chat
