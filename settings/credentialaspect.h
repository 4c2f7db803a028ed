#pragma once

#include <utils/aspects.h>

namespace Tesselo::Settings {

// A secret string setting (an API key). It is shown masked and keeps no history; its value
// lives in the credential store under the settings key and never in the settings file or in a
// key-value map. Every applied change is saved to the store.
class CredentialAspect : public Utils::StringAspect
{
    Q_OBJECT

public:
    explicit CredentialAspect(Utils::AspectContainer *container = nullptr);

    // Takes the value from the credential store. A plain value that an earlier version left in
    // the settings file is moved into the store and removed from the file.
    void readSettings() override;
    // Deliberately nothing: the value was saved to the store when it changed.
    void writeSettings() const override;

    void fromMap(const Utils::Store &map) override;
    void toMap(Utils::Store &map) const override;

private:
    QString storeKey() const;
    void takeValue(const QString &value);
};

} // namespace Tesselo::Settings
