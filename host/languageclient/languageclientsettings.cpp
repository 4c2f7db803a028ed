/*
 * Decides whether a file is served, trying the MIME type first and the name patterns only if that
 * fails; with both lists empty, nothing matches.
 */
#include "languageclientsettings.h"

#include <coreplugin/idocument.h>

#include <QMimeDatabase>
#include <QRegularExpression>

namespace LanguageClient {

bool LanguageFilter::isSupported(const Utils::FilePath &filePath, const QString &mimeType) const
{
    if (mimeTypes.contains(QLatin1String("*")) || mimeTypes.contains(mimeType))
        return true;
    if (!mimeTypes.isEmpty()) {
        const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
        for (const QString &name : mimeTypes) {
            if (type.isValid() && type.inherits(name))
                return true;
        }
    }
    const QString fileName = filePath.fileName();
    for (const QString &pattern : filePattern) {
        // The expression is anchored and sees only the file name, without directories: "*.cpp"
        // matches main.cpp but not main.cpp.bak.
        const QRegularExpression expression(
            QRegularExpression::wildcardToRegularExpression(pattern));
        if (expression.match(fileName).hasMatch())
            return true;
    }
    return false;
}

bool LanguageFilter::isSupported(const Core::IDocument *document) const
{
    return document && isSupported(document->filePath(), document->mimeType());
}

} // namespace LanguageClient
