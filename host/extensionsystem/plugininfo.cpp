/*
 * Defines constructor and destructor where QPluginLoader is a complete type.
 */
#include "plugininfo.h"

#include <QPluginLoader>

namespace ExtensionSystem {

PluginInfo::PluginInfo() = default;

PluginInfo::~PluginInfo() = default;

} // namespace ExtensionSystem
