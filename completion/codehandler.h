#pragma once

#include <QString>

namespace Tesselo {

// Turns the Markdown answer of an instruct model into source text: the lines of fenced code
// blocks are kept as they are and every prose line becomes a line comment in the syntax of the
// nearest block's language.
class CodeHandler
{
public:
    static QString processText(const QString &text);
    // The line-comment prefix of a language name (any letter case); "//" for an unknown one.
    static QString commentPrefix(const QString &language);
    // The language named after an opening fence, or empty.
    static QString detectLanguage(const QString &fenceLine);
};

} // namespace Tesselo
