#pragma once

#include <coreplugin/idocument.h>

QT_BEGIN_NAMESPACE
class QTextDocument;
QT_END_NAMESPACE

namespace TextEditor {

// A plain-text document read from and saved to a UTF-8 file. Its MIME type comes from the file's
// name and contents. A file that is not valid UTF-8 is opened read-only, so that saving cannot
// damage it; line ends are kept as the file had them.
class TextDocument : public Core::IDocument
{
    Q_OBJECT

public:
    explicit TextDocument(QObject *parent = nullptr);
    ~TextDocument() override;

    // The open document of that path, or null when no editor has it open.
    static TextDocument *textDocumentForFilePath(const Utils::FilePath &filePath);
    // The document of the current editor, or null.
    static TextDocument *currentTextDocument();

    QTextDocument *document() const { return m_document; }
    QString plainText() const;
    void setPlainText(const QString &text);

    bool open(QString *errorString, const Utils::FilePath &filePath) override;
    bool save(QString *errorString, const Utils::FilePath &filePath = {}) override;
    bool isModified() const override;
    void setModified(bool modified);
    bool isFileReadOnly() const override { return m_fileReadOnly; }

signals:
    // Once per edit of the text, with the document offset and the characters removed and added.
    void contentsChangedWithPosition(int position, int charsRemoved, int charsAdded);

private:
    friend class TextEditorWidget;
    // Gives the text the plain-text layout an editor shows it with. Made when an editor first
    // shows the document: laying text out loads fonts and measures every line, which a document
    // that is only read (a command-line tool's) never needs.
    void ensureEditorLayout();

    QTextDocument *m_document;
    bool m_windowsLineEnds = false;
    bool m_fileReadOnly = false;
};

} // namespace TextEditor
