#pragma once

#include <utils/expected.h>
#include <utils/filepath.h>

#include <QString>

namespace TextEditor::Host {

// A text file as TextDocument::open reads it: decoded from UTF-8 (a byte that is not is shown
// as the replacement character, and the file is then kept read-only), "\r\n" line ends made
// "\n", and the MIME type taken from the file's name and contents.
struct TextFile
{
    QString text;
    QString mimeType;
    bool notUtf8 = false;
    bool windowsLineEnds = false;
};

// The file read, or why it could not be (the system's reason, or a file too large).
Utils::expected_str<TextFile> readTextFile(const Utils::FilePath &filePath);

} // namespace TextEditor::Host
