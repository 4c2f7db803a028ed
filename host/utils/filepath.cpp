/*
 * Builds, splits, joins and tests paths held as text. Text coming from callers, URLs or joins goes
 * through fromString(), which cleans it, so parentDir() and isChildOf() can work on plain text.
 * The disk queries build a fresh QFileInfo per call, so an answer may be outdated once it is
 * returned.
 */
#include "filepath.h"

namespace Utils {

FilePath FilePath::fromString(const QString &path)
{
    FilePath result;
    // Cleaning drops doubled and trailing slashes and resolves dots: "a//b/../c/" becomes "a/c".
    if (!path.isEmpty())
        result.m_path = QDir::cleanPath(QDir::fromNativeSeparators(path));
    return result;
}

FilePath FilePath::fromUserInput(const QString &path)
{
    QString clean = path.trimmed();
    // Only a leading "~/" is expanded; mid(1) keeps its slash as the separator.
    if (clean.startsWith("~/"))
        clean = QDir::homePath() + clean.mid(1);
    return fromString(clean);
}

FilePath FilePath::fromUrl(const QUrl &url)
{
    // A URL that is not a local file gives an empty path.
    return fromString(url.toLocalFile());
}

FilePath FilePath::currentWorkingPath()
{
    return fromString(QDir::currentPath());
}

QString FilePath::fileName() const
{
    return QFileInfo(m_path).fileName();
}

QString FilePath::baseName() const
{
    return QFileInfo(m_path).baseName();
}

QString FilePath::completeBaseName() const
{
    return QFileInfo(m_path).completeBaseName();
}

QString FilePath::suffix() const
{
    return QFileInfo(m_path).suffix();
}

QString FilePath::completeSuffix() const
{
    return QFileInfo(m_path).completeSuffix();
}

FilePath FilePath::parentDir() const
{
    if (m_path.isEmpty() || m_path == "/")
        return {};
    const int slash = int(m_path.lastIndexOf('/'));
    if (slash < 0)
        return {};
    // For "/usr" the slash is at 0, and left(0) would give an empty path instead of the root.
    if (slash == 0)
        return fromString("/");
    return fromString(m_path.left(slash));
}

FilePath FilePath::absoluteFilePath() const
{
    if (m_path.isEmpty())
        return {};
    return fromString(QFileInfo(m_path).absoluteFilePath());
}

FilePath FilePath::canonicalPath() const
{
    const QString canonical = QFileInfo(m_path).canonicalFilePath();
    // Qt returns an empty string when the file does not exist; the path is then kept unresolved.
    return canonical.isEmpty() ? *this : fromString(canonical);
}

FilePath FilePath::pathAppended(const QString &tail) const
{
    if (tail.isEmpty())
        return *this;
    if (m_path.isEmpty())
        return fromString(tail);
    // Cleaning also resolves a ".." in tail, so the result can lie outside this path: "/a" with
    // "../b" gives "/b".
    return fromString(m_path + '/' + tail);
}

FilePath FilePath::stringAppended(const QString &tail) const
{
    return fromString(m_path + tail);
}

FilePath FilePath::relativeChildPath(const FilePath &parent) const
{
    if (!isChildOf(parent))
        return {};
    const QString base = parent.m_path.endsWith('/') ? parent.m_path : parent.m_path + '/';
    FilePath result;
    // With parent "/a", base is "/a/", so "/a/b/c" yields "b/c".
    result.m_path = m_path.mid(base.size());
    return result;
}

bool FilePath::isAbsolutePath() const
{
    return !m_path.isEmpty() && QDir::isAbsolutePath(m_path);
}

bool FilePath::exists() const
{
    return !m_path.isEmpty() && QFileInfo::exists(m_path);
}

bool FilePath::isFile() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isFile();
}

bool FilePath::isDir() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isDir();
}

bool FilePath::isReadableFile() const
{
    const QFileInfo info(m_path);
    return !m_path.isEmpty() && info.isFile() && info.isReadable();
}

bool FilePath::isWritableDir() const
{
    const QFileInfo info(m_path);
    return !m_path.isEmpty() && info.isDir() && info.isWritable();
}

bool FilePath::isChildOf(const FilePath &parent) const
{
    if (parent.isEmpty() || m_path.isEmpty())
        return false;
    // The closing slash keeps "/ab" from counting as a child of "/a"; the root already has one. A
    // path is not its own child.
    const QString base = parent.m_path.endsWith('/') ? parent.m_path : parent.m_path + '/';
    return m_path.startsWith(base) && m_path.size() > base.size();
}

bool FilePath::ensureWritableDir() const
{
    if (isWritableDir())
        return true;
    // mkpath() also succeeds for an existing directory, so writability is tested again.
    return !m_path.isEmpty() && QDir().mkpath(m_path) && isWritableDir();
}

} // namespace Utils
