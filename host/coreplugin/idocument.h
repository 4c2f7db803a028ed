#pragma once

#include <utils/filepath.h>

#include <QObject>

namespace Core {

// A document the editor area can show: a file path, a MIME type, a modified state, and how to
// save it.
class IDocument : public QObject
{
    Q_OBJECT

public:
    explicit IDocument(QObject *parent = nullptr);
    ~IDocument() override;

    const Utils::FilePath &filePath() const { return m_filePath; }
    virtual void setFilePath(const Utils::FilePath &filePath);
    QString mimeType() const { return m_mimeType; }
    void setMimeType(const QString &mimeType);
    // The file name, or "untitled" for a document without a file.
    QString displayName() const;

    // Reads the document from a file. On failure returns false with the reason in errorString.
    virtual bool open(QString *errorString, const Utils::FilePath &filePath);
    virtual bool isModified() const = 0;
    // Writes the document to filePath, or to its own path when filePath is empty. On failure
    // returns false with the reason in errorString and leaves the document as it was.
    virtual bool save(QString *errorString, const Utils::FilePath &filePath = {}) = 0;
    // A document that cannot be saved is shown read-only.
    virtual bool isFileReadOnly() const { return false; }

signals:
    // The modified state, the path or the read-only state changed.
    void changed();
    void contentsChanged();
    void mimeTypeChanged();
    void filePathChanged(const Utils::FilePath &oldName, const Utils::FilePath &newName);

private:
    Utils::FilePath m_filePath;
    QString m_mimeType;
};

} // namespace Core
