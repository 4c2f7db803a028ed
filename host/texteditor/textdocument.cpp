#include "textdocument.h"

#include <coreplugin/editormanager/documentmodel.h>
#include <coreplugin/editormanager/editormanager.h>
#include <texteditor/host/textfile.h>

#include <QAbstractTextDocumentLayout>
#include <QPlainTextDocumentLayout>
#include <QSaveFile>
#include <QTextDocument>

namespace TextEditor {

namespace {

// The layout of a document no editor shows: it measures nothing. A document tells of its
// changes only while it has a layout.
class UnshownLayout final : public QAbstractTextDocumentLayout
{
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;

    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

} // namespace

TextDocument::TextDocument(QObject *parent)
    : Core::IDocument(parent)
    , m_document(new QTextDocument(this))
{
    m_document->setDocumentLayout(new UnshownLayout(m_document));
    setMimeType(QStringLiteral("text/plain"));
    connect(m_document,
            &QTextDocument::contentsChange,
            this,
            &TextDocument::contentsChangedWithPosition);
    connect(m_document, &QTextDocument::contentsChanged, this, &Core::IDocument::contentsChanged);
    connect(m_document, &QTextDocument::modificationChanged, this, &Core::IDocument::changed);
}

TextDocument::~TextDocument() = default;

void TextDocument::ensureEditorLayout()
{
    if (!qobject_cast<QPlainTextDocumentLayout *>(m_document->documentLayout()))
        m_document->setDocumentLayout(new QPlainTextDocumentLayout(m_document));
}

TextDocument *TextDocument::textDocumentForFilePath(const Utils::FilePath &filePath)
{
    return qobject_cast<TextDocument *>(Core::DocumentModel::documentForFilePath(filePath));
}

TextDocument *TextDocument::currentTextDocument()
{
    return qobject_cast<TextDocument *>(Core::EditorManager::currentDocument());
}

QString TextDocument::plainText() const
{
    return m_document->toPlainText();
}

void TextDocument::setPlainText(const QString &text)
{
    m_document->setPlainText(text);
}

bool TextDocument::open(QString *errorString, const Utils::FilePath &filePath)
{
    const Utils::expected_str<Host::TextFile> file = Host::readTextFile(filePath);
    if (!file) {
        if (errorString)
            *errorString = file.error();
        return false;
    }
    m_fileReadOnly = file->notUtf8;
    m_windowsLineEnds = file->windowsLineEnds;

    setFilePath(filePath);
    setMimeType(file->mimeType);
    {
        // The text a file brings is no edit.
        const QSignalBlocker blocker(this);
        m_document->setPlainText(file->text);
    }
    m_document->setModified(false);
    emit changed();
    return true;
}

bool TextDocument::save(QString *errorString, const Utils::FilePath &filePath)
{
    auto fail = [errorString](const QString &reason) {
        if (errorString)
            *errorString = reason;
        return false;
    };
    const Utils::FilePath target = filePath.isEmpty() ? this->filePath() : filePath;
    if (target.isEmpty())
        return fail(tr("the document has no file."));
    if (m_fileReadOnly && target == this->filePath())
        return fail(tr("the file is not valid UTF-8 and is kept as it is."));

    QString text = plainText();
    if (m_windowsLineEnds)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QSaveFile file(target.toString());
    // Unbuffered, a write the disk cuts short says why when the rest is tried; commit() renames
    // even when its own flush failed, so it comes only once every byte is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    const QByteArray bytes = text.toUtf8();
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(reason);
        }
        written += count;
    }
    if (!file.commit())
        return fail(file.errorString());

    if (target != this->filePath()) {
        m_fileReadOnly = false;
        setFilePath(target);
    }
    m_document->setModified(false);
    return true;
}

bool TextDocument::isModified() const
{
    return m_document->isModified();
}

void TextDocument::setModified(bool modified)
{
    m_document->setModified(modified);
}

} // namespace TextEditor
