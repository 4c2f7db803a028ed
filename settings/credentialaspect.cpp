#include "credentialaspect.h"

#include "credentialstore.h"
#include "llmcore/logger.h"

#include <utils/layoutbuilder.h>
#include <utils/qtcsettings.h>

#include <QLineEdit>

namespace Tesselo::Settings {

CredentialAspect::CredentialAspect(Utils::AspectContainer *container)
    : Utils::StringAspect(container)
{
    setDisplayStyle(PasswordLineEditDisplay);
    // A change made in code is saved at once; one being typed waits for its edit to finish, so
    // that a key is written once, not once for every keystroke.
    connect(this, &Utils::BaseAspect::changed, this, [this] {
        if (!m_typing)
            store();
    });
}

void CredentialAspect::addToLayoutImpl(Layouting::Layout &parent)
{
    // A page shows the key: the field is filled once the store has answered, without an event
    // loop running while the page is being built.
    CredentialStore::instance().loadInBackground();
    QList<QWidget *> before;
    forEachSubWidget([&before](QWidget *widget) { before.append(widget); });
    Utils::StringAspect::addToLayoutImpl(parent);
    forEachSubWidget([this, &before](QWidget *widget) {
        auto edit = qobject_cast<QLineEdit *>(widget);
        if (!edit || before.contains(widget))
            return;
        // Comes before the text change it belongs to.
        // What the user types is newer than what the store answers afterwards.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_typing = true;
            m_unread = false;
        });
        connect(edit, &QLineEdit::editingFinished, this, [this] { store(); });
    });
}

void CredentialAspect::store() const
{
    m_typing = false;
    if (settingsKey().isEmpty())
        return;
    // An empty value the store has not been asked for yet changes nothing: the store is not
    // opened for it.
    if (m_unread && value().isEmpty())
        return;
    m_unread = false;
    CredentialStore &credentials = CredentialStore::instance();
    if (value() != credentials.value(storeKey()))
        credentials.setValue(storeKey(), value());
}

QString CredentialAspect::storeKey() const
{
    return Utils::stringFromKey(settingsKey());
}

void CredentialAspect::takeValue(const QString &value)
{
    // Reading is not a change: nothing is written back.
    setValue(value, BeQuiet);
}

void CredentialAspect::readSettings()
{
    const Utils::Key key = settingsKey();
    if (key.isEmpty())
        return;

    CredentialStore &store = CredentialStore::instance();
    Utils::QtcSettings *settings = qtcSettings();
    const bool plainInFile = settings && settings->contains(key);
    if (!store.isLoaded() && !plainInFile) {
        // Taken from the store once it has been read, when a key is first needed.
        takeStoredWhenLoaded();
        return;
    }
    QString secret = store.value(storeKey());

    if (plainInFile) {
        const QString plain = settings->value(key).toString();
        if (secret.isEmpty() && !plain.isEmpty()) {
            if (store.setValueAndWait(storeKey(), plain)) {
                settings->remove(key);
                Logger::instance().log(
                    QStringLiteral("Moved \"%1\" from the settings file into the credential store")
                        .arg(storeKey()));
            } else {
                // Dropping it from the file now would lose the user's key; the move is tried
                // again on the next start.
                Logger::instance().log(QStringLiteral("\"%1\" stays in the settings file until "
                                                      "the credential store can take it")
                                           .arg(storeKey()));
            }
            secret = plain;
        } else {
            // The store already holds the key (or the file holds nothing): the plain copy goes.
            settings->remove(key);
        }
        settings->sync();
    }

    takeValue(secret);

    // Only when built from inside the store's read: take the value once it is there.
    if (!store.isLoaded() && secret.isEmpty())
        takeStoredWhenLoaded();
}

void CredentialAspect::takeStoredWhenLoaded()
{
    m_unread = true;
    if (m_loadedConnection)
        return;
    CredentialStore &store = CredentialStore::instance();
    m_loadedConnection = connect(&store, &CredentialStore::loaded, this, [this, &store] {
        disconnect(m_loadedConnection);
        m_loadedConnection = {};
        // A value set since then is newer than what the store holds.
        if (!m_unread)
            return;
        m_unread = false;
        takeValue(store.value(storeKey()));
    });
}

void CredentialAspect::writeSettings() const
{
    store();
}

void CredentialAspect::cancel()
{
    Utils::StringAspect::cancel();
    store();
}

void CredentialAspect::fromMap(const Utils::Store &) {}

void CredentialAspect::toMap(Utils::Store &) const {}

} // namespace Tesselo::Settings
