#pragma once

#include <QString>

namespace Tesselo::Cli {

struct Invocation;

// tesselo-cli complete FILE:LINE:COLUMN: the plug-in's completion server asked as the editor's
// client asks it, with a "getCompletionsCycling" request for the place, and its proposal
// printed as the editor would insert it.
class CompleteCommand
{
public:
    struct Place
    {
        QString file;
        int line = 0;   // from 1
        int column = 0; // from 1
    };
    // FILE:LINE:COLUMN, read from the right so that a file name may hold colons; empty error
    // when it is well-formed.
    static Place parsePlace(const QString &argument, QString *error);

    static int run(const Invocation &invocation);

    static constexpr int defaultTimeoutMs = 120 * 1000;
};

} // namespace Tesselo::Cli
