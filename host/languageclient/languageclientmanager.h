#pragma once

#include <QList>
#include <QObject>

namespace LanguageClient {

class Client;

// Keeps the clients and ends them. A client is shut down with "shutdown", then "exit", then
// deleted from the event loop; a server that does not answer within shutdownTimeout() is given
// "exit" and its client deleted all the same.
class LanguageClientManager : public QObject
{
    Q_OBJECT

public:
    static LanguageClientManager *instance();

    // The manager takes the client and deletes it when it goes.
    static void addClient(Client *client);
    static QList<Client *> clients();
    // Starts the shutdown of a client (null is ignored).
    static void shutdownClient(Client *client);
    // Deletes the client from the event loop without asking its server.
    static void deleteClient(Client *client);

    static int shutdownTimeout();
    static void setShutdownTimeout(int msecs);

signals:
    void clientAdded(LanguageClient::Client *client);
    void clientRemoved(LanguageClient::Client *client);

private:
    LanguageClientManager() = default;
    QList<Client *> m_clients;
    int m_shutdownTimeout = 3000;
};

} // namespace LanguageClient
