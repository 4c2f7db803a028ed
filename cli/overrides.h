#pragma once

#include <QList>
#include <QString>

namespace Tesselo::Cli {

struct Invocation;

// The one-run settings of the command line (--provider, --url, --model, --template), put into
// the settings in memory. Nothing writes them back: the tool never saves settings.
class Overrides
{
public:
    enum class Side { Completion, Chat };

    // Sets the given sides' values; returns what is wrong (a provider or template that does
    // not exist, with the names that do), or empty.
    static QString apply(const Invocation &invocation, const QList<Side> &sides);
};

} // namespace Tesselo::Cli
