#pragma once

#include "completion/filetext.h"

#include <QString>

#include <optional>

namespace TextEditor {
class TextDocument;
}

namespace Tesselo::Cli {

// Opens `path` as the host's editors open a file, so the plug-in's code finds it as an open
// document (and as the current one). Null when it cannot be opened; `error` then says why, in
// one line naming the file.
TextEditor::TextDocument *openTextFile(const QString &path, QString *error);

// Reads `path` as the host's documents read a file, without a document or an editor: for a
// command that only reads the text. Empty when it cannot be read; `error` then says why, in one
// line naming the file.
std::optional<FileText> readTextFile(const QString &path, QString *error);

// "host:port" of a URL, for the progress line.
QString serverOf(const QString &url);

} // namespace Tesselo::Cli
