#pragma once

namespace Tesselo::Cli {

struct Invocation;

// tesselo-cli models [--chat]: the configured provider's own model listing, as the model
// "Select..." buttons ask for it.
class ModelsCommand
{
public:
    static int run(const Invocation &invocation);
};

} // namespace Tesselo::Cli
