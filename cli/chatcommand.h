#pragma once

namespace Tesselo::Cli {

struct Invocation;

// tesselo-cli chat MESSAGE: a new chat of the plug-in's chat client, its reply printed as it
// grows.
class ChatCommand
{
public:
    static int run(const Invocation &invocation);

    static constexpr int defaultTimeoutMs = 300 * 1000;
};

} // namespace Tesselo::Cli
