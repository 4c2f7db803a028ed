#pragma once

#include "provider.h"

#include <QMap>
#include <QStringList>

namespace Tesselo::LLMCore {

// The registry of model-server APIs. It owns the providers.
class ProvidersManager
{
public:
    static ProvidersManager *instance();
    ~ProvidersManager();

    template<typename T>
    void registerProvider()
    {
        auto *provider = new T;
        const QString name = provider->name();
        // A name registered twice replaces the earlier provider, which is then dropped.
        if (Provider *previous = providers.value(name); previous && previous != provider)
            delete previous;
        providers.insert(name, provider);
    }

    Provider *getProviderByName(const QString &name) const;
    QStringList providersNames() const;

private:
    ProvidersManager() = default;
    ProvidersManager(const ProvidersManager &) = delete;
    ProvidersManager &operator=(const ProvidersManager &) = delete;

    QMap<QString, Provider *> providers;
};

} // namespace Tesselo::LLMCore
