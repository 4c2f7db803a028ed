#pragma once

#include "settings/credentialstore.h"

#include <QString>

namespace TestSupport {

// The test command runs a private gnome-keyring and says so; elsewhere the suites that need a
// real credential store skip.
inline bool keyringAvailable()
{
    return !qEnvironmentVariableIsEmpty("TESSELO_TEST_KEYRING");
}

// What the credential store itself holds under `key`, read past every cache of this process.
inline Tesselo::Settings::CredentialStore::ReadResult storedCredential(const QString &key)
{
    using Tesselo::Settings::CredentialStore;
    return CredentialStore::readFromStore({key}, CredentialStore::defaultTimeoutMs).value(key);
}

} // namespace TestSupport
