#pragma once

#include <QString>

namespace Utils {

// Where the word at or after position ends in string: separators at position are skipped, then
// the index of the first separator after the word is returned. Separators are blanks (space,
// tab, carriage return, line feed) and brackets ()[]{}<>, so a word-for-word accept stops
// before them. Returns -1 when the word runs to the end of the string or position is not in it.
int endOfNextWord(const QString &string, int position = 0);

} // namespace Utils
