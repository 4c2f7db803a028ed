/*
 * Declares a value type that wraps one path string, with conversions, path arithmetic and disk
 * queries. An empty string stands for no path, and the disk tests answer false for it. Joining and
 * splitting return new objects and leave the original as it was; equality, ordering and hashing
 * all rest on the same stored text, so paths can serve as keys in sorted and hashed containers.
 */
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Utils {

// A local file system path. Paths are kept in clean form with forward slashes.
class FilePath
{
public:
    FilePath() = default;

    static FilePath fromString(const QString &path);
    static FilePath fromUserInput(const QString &path);
    static FilePath fromUrl(const QUrl &url);
    static FilePath currentWorkingPath();

    QString toString() const { return m_path; }
    QString path() const { return m_path; }
    QString toUserOutput() const { return QDir::toNativeSeparators(m_path); }
    QString nativePath() const { return QDir::toNativeSeparators(m_path); }
    QString toFSPathString() const { return m_path; }
    QUrl toUrl() const { return QUrl::fromLocalFile(m_path); }

    QString fileName() const;
    QString baseName() const;
    QString completeBaseName() const;
    QString suffix() const;
    QString completeSuffix() const;

    FilePath parentDir() const;
    FilePath absoluteFilePath() const;
    FilePath canonicalPath() const;
    FilePath pathAppended(const QString &tail) const;
    FilePath stringAppended(const QString &tail) const;
    FilePath relativeChildPath(const FilePath &parent) const;
    FilePath operator/(const QString &tail) const { return pathAppended(tail); }

    bool isEmpty() const { return m_path.isEmpty(); }
    bool isAbsolutePath() const;
    bool exists() const;
    bool isFile() const;
    bool isDir() const;
    bool isReadableFile() const;
    bool isWritableDir() const;
    bool isChildOf(const FilePath &parent) const;
    bool ensureWritableDir() const;

    // Compares text only, respecting case: a relative and an absolute path to the same file
    // differ.
    bool operator==(const FilePath &other) const { return m_path == other.m_path; }
    bool operator!=(const FilePath &other) const { return m_path != other.m_path; }
    bool operator<(const FilePath &other) const { return m_path < other.m_path; }

private:
    // Set only through fromString() or from a part of an already clean path; the prefix tests rely
    // on that.
    QString m_path;
};

// Must stay in step with operator==, so that equal paths hash alike.
inline size_t qHash(const FilePath &path, size_t seed = 0)
{
    return ::qHash(path.toString(), seed);
}

using FilePaths = QList<FilePath>;

} // namespace Utils

// Lets a FilePath be stored in a QVariant; the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(Utils::FilePath)
