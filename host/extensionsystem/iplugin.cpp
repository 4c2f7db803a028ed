/*
 * Supplies the base class defaults; the initialize() taking arguments reports success whatever the
 * argument-free one does.
 */
#include "iplugin.h"

namespace ExtensionSystem {

IPlugin::IPlugin() = default;

IPlugin::~IPlugin() = default;

bool IPlugin::initialize(const QStringList &arguments, QString *errorString)
{
    Q_UNUSED(arguments)
    Q_UNUSED(errorString)
    initialize();
    return true;
}

} // namespace ExtensionSystem
