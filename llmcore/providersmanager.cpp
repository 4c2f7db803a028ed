/*
 * Gives out the shared provider registry, looks providers up by name and deletes them with the
 * registry.
 */
#include "providersmanager.h"

namespace Tesselo::LLMCore {

ProvidersManager *ProvidersManager::instance()
{
    static ProvidersManager theManager;
    return &theManager;
}

ProvidersManager::~ProvidersManager()
{
    qDeleteAll(providers);
}

Provider *ProvidersManager::getProviderByName(const QString &name) const
{
    return providers.value(name, nullptr);
}

QStringList ProvidersManager::providersNames() const
{
    // QMap keeps the names in ascending order.
    return providers.keys();
}

} // namespace Tesselo::LLMCore
