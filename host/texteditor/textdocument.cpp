#include "textdocument.h"

#include <coreplugin/editormanager/documentmodel.h>
#include <coreplugin/editormanager/editormanager.h>

#include <QFile>
#include <QMimeDatabase>
#include <QPlainTextDocumentLayout>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextDocument>

namespace TextEditor {

// Files are read whole into the editor; a larger one is refused rather than freezing the host.
static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

TextDocument::TextDocument(QObject *parent)
    : Core::IDocument(parent)
    , m_document(new QTextDocument(this))
{
    m_document->setDocumentLayout(new QPlainTextDocumentLayout(m_document));
    setMimeType(QStringLiteral("text/plain"));
    connect(m_document,
            &QTextDocument::contentsChange,
            this,
            &TextDocument::contentsChangedWithPosition);
    connect(m_document, &QTextDocument::contentsChanged, this, &Core::IDocument::contentsChanged);
    connect(m_document, &QTextDocument::modificationChanged, this, &Core::IDocument::changed);
}

TextDocument::~TextDocument() = default;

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
    auto fail = [errorString](const QString &reason) {
        if (errorString)
            *errorString = reason;
        return false;
    };
    QFile file(filePath.toString());
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    if (file.size() > maxFileSize)
        return fail(tr("the file is larger than %1 MiB.").arg(maxFileSize / (1024 * 1024)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());

    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    m_fileReadOnly = decoder.hasError();
    m_windowsLineEnds = text.contains(QLatin1String("\r\n"));
    if (m_windowsLineEnds)
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    setFilePath(filePath);
    setMimeType(QMimeDatabase().mimeTypeForFileNameAndData(filePath.toString(), bytes).name());
    {
        // The text a file brings is no edit.
        const QSignalBlocker blocker(this);
        m_document->setPlainText(text);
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
