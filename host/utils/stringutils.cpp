/*
 * Finds word ends by two forward scans, first over separators and then over the word.
 */
#include "stringutils.h"

namespace Utils {

static bool isWordSeparator(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '<':
    case '>':
        return true;
    default:
        return false;
    }
}

// In "foo (bar)" from position 3, the blank and "(" are skipped and the result is 8, the index of
// ")". Trailing separators alone give -1.
int endOfNextWord(const QString &string, int position)
{
    if (position < 0 || position >= string.size())
        return -1;
    int index = position;
    while (index < string.size() && isWordSeparator(string.at(index)))
        ++index;
    while (index < string.size() && !isWordSeparator(string.at(index)))
        ++index;
    return index < string.size() ? index : -1;
}

} // namespace Utils
