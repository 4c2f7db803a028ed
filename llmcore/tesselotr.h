#pragma once

#include <QCoreApplication>

namespace Tesselo {

// Translations of every user-visible text of the plug-in, in the context "QtC::Tesselo".
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(QtC::Tesselo)
};

} // namespace Tesselo
