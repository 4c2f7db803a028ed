#pragma once

#include <utils/expected.h>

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

    // Sets the given sides' values, or says what is wrong (a provider or template that does
    // not exist, with the names that do) and sets none.
    static Utils::expected_str<void> apply(const Invocation &invocation, const QList<Side> &sides);
};

} // namespace Tesselo::Cli
