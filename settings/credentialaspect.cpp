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
    QList<QWidget *> before;
    forEachSubWidget([&before](QWidget *widget) { before.append(widget); });
    Utils::StringAspect::addToLayoutImpl(parent);
    forEachSubWidget([this, &before](QWidget *widget) {
        auto edit = qobject_cast<QLineEdit *>(widget);
        if (!edit || before.contains(widget))
            return;
        // Comes before the text change it belongs to.
        connect(edit, &QLineEdit::textEdited, this, [this] { m_typing = true; });
        connect(edit, &QLineEdit::editingFinished, this, [this] { store(); });
    });
}

void CredentialAspect::store() const
{
    m_typing = false;
    if (settingsKey().isEmpty())
        return;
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
    QString secret = store.value(storeKey());

    Utils::QtcSettings *settings = qtcSettings();
    if (settings && settings->contains(key)) {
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

    if (!store.isLoaded()) {
        // Only when built from inside the store's first read: take the value once it is there.
        connect(
            &store,
            &CredentialStore::loaded,
            this,
            [this, &store] {
                if (value().isEmpty())
                    takeValue(store.value(storeKey()));
            },
            Qt::SingleShotConnection);
    }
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
