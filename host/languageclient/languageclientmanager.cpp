/*
 * Keeps the list of clients behind static methods and a single instance(). addClient() ties
 * removal to the client's destruction, so deleteClient() merely schedules the deletion. The list
 * then updates itself when the object dies.
 */
#include "languageclientmanager.h"

#include "client.h"

namespace LanguageClient {

LanguageClientManager *LanguageClientManager::instance()
{
    static LanguageClientManager manager;
    return &manager;
}

void LanguageClientManager::addClient(Client *client)
{
    LanguageClientManager *manager = instance();
    if (!client || manager->m_clients.contains(client))
        return;
    manager->m_clients.append(client);
    // destroyed is emitted from the QObject destructor, when the Client part is already gone:
    // receivers of clientRemoved may compare the pointer but not use it.
    connect(client, &QObject::destroyed, manager, [manager, client] {
        manager->m_clients.removeOne(client);
        emit manager->clientRemoved(client);
    });
    emit manager->clientAdded(client);
}

QList<Client *> LanguageClientManager::clients()
{
    return instance()->m_clients;
}

void LanguageClientManager::shutdownClient(Client *client)
{
    if (!client || client->state() == Client::ShutdownRequested)
        return;
    client->shutdown(instance()->m_shutdownTimeout);
}

void LanguageClientManager::deleteClient(Client *client)
{
    if (client)
        client->deleteLater();
}

int LanguageClientManager::shutdownTimeout()
{
    return instance()->m_shutdownTimeout;
}

void LanguageClientManager::setShutdownTimeout(int msecs)
{
    instance()->m_shutdownTimeout = msecs;
}

} // namespace LanguageClient
