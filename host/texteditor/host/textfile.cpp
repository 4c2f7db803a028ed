#include "textfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace TextEditor::Host {

// Files are read whole into the editor; a larger one is refused rather than freezing the host.
static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

Utils::expected_str<TextFile> readTextFile(const Utils::FilePath &filePath)
{
    QFile file(filePath.toString());
    if (!file.open(QIODevice::ReadOnly))
        return Utils::make_unexpected(file.errorString());
    if (file.size() > maxFileSize) {
        return Utils::make_unexpected(QCoreApplication::translate("TextEditor::TextDocument",
                                                                  "the file is larger than %1 MiB.")
                                          .arg(maxFileSize / (1024 * 1024)));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Utils::make_unexpected(file.errorString());

    TextFile result;
    QStringDecoder decoder(QStringDecoder::Utf8);
    result.text = decoder.decode(bytes);
    result.notUtf8 = decoder.hasError();
    result.windowsLineEnds = result.text.contains(QLatin1String("\r\n"));
    if (result.windowsLineEnds)
        result.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.mimeType = QMimeDatabase().mimeTypeForFileNameAndData(filePath.toString(), bytes).name();
    return result;
}

} // namespace TextEditor::Host
