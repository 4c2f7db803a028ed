#pragma once

#include <utils/filepath.h>

#include <QStringList>

namespace Core {
class IDocument;
}

namespace LanguageClient {

// Which documents a client serves: by MIME type ("*" for every one, a type also covering the
// types that descend from it) or by file name pattern.
class LanguageFilter
{
public:
    QStringList mimeTypes;
    QStringList filePattern;

    bool isSupported(const Utils::FilePath &filePath, const QString &mimeType) const;
    bool isSupported(const Core::IDocument *document) const;

    bool operator==(const LanguageFilter &other) const = default;
};

} // namespace LanguageClient
