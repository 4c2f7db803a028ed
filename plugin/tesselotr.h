#pragma once

#include <QCoreApplication>

namespace Tesselo {

// Translations of the plug-in's user-visible texts, in the context "QtC::Tesselo".
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(QtC::Tesselo)
};

} // namespace Tesselo
