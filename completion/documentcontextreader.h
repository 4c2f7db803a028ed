#pragma once

#include "llmcore/llmtypes.h"
#include "llmcore/requestbuilder.h"

#include <QString>

QT_BEGIN_NAMESPACE
class QTextDocument;
QT_END_NAMESPACE

namespace TextEditor {
class TextDocument;
}

namespace Tesselo {

class FileText;

// The lines of a copyright header, as text block numbers counted from 0.
struct CopyrightInfo
{
    int startLine = -1;
    int endLine = -1;
    bool found = false;

    bool operator==(const CopyrightInfo &other) const = default;
};

// Reads the code around the cursor of one completion request: the text before and after the
// cursor (by line counts or the whole file, without a copyright header above the cursor) and the
// extra context for the model's system instruction. Built for one request, from the settings
// the request took when it started, on the GUI thread, and then discarded. It reads an editor's
// document, or the text of a file no editor has open (a command-line tool's), which it takes as
// it is: a file is read once, so nothing of its scan is kept.
class DocumentContextReader
{
public:
    DocumentContextReader(TextEditor::TextDocument *textDocument,
                          const LLMCore::CompletionContextSettings &settings);
    // file must outlive the reader.
    DocumentContextReader(const FileText &file, const LLMCore::CompletionContextSettings &settings);

    // lineNumber and cursorPosition count from 0, as the completion request gives them.
    LLMCore::ContextData prepareContext(int lineNumber, int cursorPosition) const;
    QString contextBefore(int lineNumber, int cursorPosition) const;
    QString contextAfter(int lineNumber, int cursorPosition) const;
    // Whole lines from startLine, then the first cursorPosition characters of endLine (all of
    // it when cursorPosition is -1 or past its end), joined by "\n".
    QString readLines(int startLine, int endLine, int cursorPosition) const;
    QString fileInfoHeader() const;
    // The first run of adjacent comments that are copyright notices.
    CopyrightInfo detectCopyrightHeader() const;
    CopyrightInfo copyrightInfo() const { return detectCopyrightHeader(); }
    // That run when it ends above lineNumber, else none: the header the prefix leaves out. In an
    // editor's document, reads only the comments that start above the end of lineNumber, and
    // after an edit only from shortly before it.
    CopyrightInfo headerAbove(int lineNumber) const;

    // What detectCopyrightHeader() finds, found the slow way: the comment pattern run over the
    // whole text (the document's plain text), every comment read. The reference the fast scan
    // is checked against.
    static CopyrightInfo scanAllComments(const QString &text, const QTextDocument *document);

private:
    TextEditor::TextDocument *m_textDocument = nullptr;
    QTextDocument *m_document = nullptr;
    const FileText *m_file = nullptr;
    LLMCore::CompletionContextSettings m_settings;
};

} // namespace Tesselo
