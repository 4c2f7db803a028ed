#pragma once

#include <QString>

namespace Tesselo::Diagnostics {
struct CheckResult;
}

namespace Tesselo::Cli {

struct Invocation;

// tesselo-cli doctor: the plug-in's setup checks, one line each as it finishes.
class DoctorCommand
{
public:
    static int run(const Invocation &invocation);

    // "PASS  <title> - <detail>", a detail of several lines indented under it.
    static QString line(const Diagnostics::CheckResult &result);

    // The checks bound each of their own steps; this bounds them all together.
    static constexpr int overallTimeoutMs = 180 * 1000;
};

} // namespace Tesselo::Cli
