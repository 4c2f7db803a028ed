/*
 * Holds a document's path and MIME type, signalling only when a new value differs, and supplies
 * the refusal a document type gets if it does not override open().
 */
#include <coreplugin/idocument.h>

namespace Core {

IDocument::IDocument(QObject *parent)
    : QObject(parent)
{}

IDocument::~IDocument() = default;

void IDocument::setFilePath(const Utils::FilePath &filePath)
{
    if (m_filePath == filePath)
        return;
    // Copied before the assignment because filePathChanged carries both paths; listeners already
    // see the new one in filePath().
    const Utils::FilePath oldName = m_filePath;
    m_filePath = filePath;
    emit filePathChanged(oldName, m_filePath);
    emit changed();
}

void IDocument::setMimeType(const QString &mimeType)
{
    if (m_mimeType == mimeType)
        return;
    m_mimeType = mimeType;
    emit mimeTypeChanged();
}

bool IDocument::open(QString *errorString, const Utils::FilePath &filePath)
{
    Q_UNUSED(filePath)
    if (errorString)
        *errorString = tr("This kind of document cannot be read from a file.");
    return false;
}

QString IDocument::displayName() const
{
    return m_filePath.isEmpty() ? tr("untitled") : m_filePath.fileName();
}

} // namespace Core
