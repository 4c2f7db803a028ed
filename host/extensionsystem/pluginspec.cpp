/*
 * Defines constructor and destructor here, where QPluginLoader is complete for unique_ptr.
 */
#include "pluginspec.h"

#include <QPluginLoader>

namespace ExtensionSystem {

PluginSpec::PluginSpec() = default;

PluginSpec::~PluginSpec() = default;

} // namespace ExtensionSystem
