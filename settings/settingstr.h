#pragma once

#include <QCoreApplication>

namespace Tesselo::Settings {

// Translatable texts of the settings pages, in the plug-in's translation context.
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(QtC::Tesselo)
};

} // namespace Tesselo::Settings
