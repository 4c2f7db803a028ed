/*
 * Turns a path given to a command into text, in two ways, and shortens a server URL for display.
 * openTextFile leaves the file open in the editor manager, while readTextFile returns a value and
 * opens no editor. Both write through the error pointer without testing it, and only on failure,
 * so it must not be null.
 */
#include "commandsupport.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/editormanager/ieditor.h>
#include <texteditor/host/textfile.h>
#include <texteditor/textdocument.h>

#include <QFileInfo>
#include <QUrl>

namespace Tesselo::Cli {

TextEditor::TextDocument *openTextFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("%1: no such file").arg(path);
        return nullptr;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("%1: not a file").arg(path);
        return nullptr;
    }
    const Utils::FilePath filePath = Utils::FilePath::fromString(info.absoluteFilePath());
    // The editor manager tells why a file did not open only in General Messages: the reason is
    // taken from the document's own reading first.
    QString reason;
    // The probe lives only as long as this if statement, so it is gone before the editor manager
    // opens the same path.
    if (TextEditor::TextDocument probe; !probe.open(&reason, filePath)) {
        *error = QStringLiteral("%1: %2").arg(path, reason);
        return nullptr;
    }
    Core::IEditor *editor = Core::EditorManager::openEditor(filePath);
    // No editor and an editor whose document is of another type both give null here, and share one
    // message.
    auto document = editor ? qobject_cast<TextEditor::TextDocument *>(editor->document()) : nullptr;
    if (!document)
        *error = QStringLiteral("%1: cannot be opened as text").arg(path);
    return document;
}

std::optional<FileText> readTextFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("%1: no such file").arg(path);
        return {};
    }
    if (!info.isFile()) {
        *error = QStringLiteral("%1: not a file").arg(path);
        return {};
    }
    const Utils::FilePath filePath = Utils::FilePath::fromString(info.absoluteFilePath());
    const Utils::expected_str<TextEditor::Host::TextFile> file
        = TextEditor::Host::readTextFile(filePath);
    if (!file) {
        *error = QStringLiteral("Could not open \"%1\": %2")
                     .arg(info.absoluteFilePath(), file.error());
        return {};
    }
    return FileText(filePath, file->mimeType, file->text);
}

QString serverOf(const QString &url)
{
    const QUrl parsed(url);
    // Text without a host comes back whole: "localhost:8080" parses as a scheme and a path.
    if (parsed.host().isEmpty())
        return url;
    return parsed.port() < 0 ? parsed.host()
                             : QStringLiteral("%1:%2").arg(parsed.host()).arg(parsed.port());
}

} // namespace Tesselo::Cli
