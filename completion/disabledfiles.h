#pragma once

#include <QString>

namespace Utils {
class FilePath;
}

namespace Tesselo {

// The pattern of the setting "Disabled for files matching" that the file's name (or, for a
// pattern with a "/", the end of its path from a folder on) matches; empty when completion is
// on for the file.
QString disablingPatternFor(const Utils::FilePath &filePath);

// The same, for a list of glob patterns separated by ";", "," or blanks.
QString matchingPattern(const QString &patterns, const QString &filePath);

} // namespace Tesselo
