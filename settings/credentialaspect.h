#pragma once

#include <utils/aspects.h>
#include <utils/layoutbuilder.h>

namespace Tesselo::Settings {

// A secret string setting (an API key). It is shown masked and keeps no history; its value
// lives in the credential store under the settings key and never in the settings file or in a
// key-value map. The value is taken from the store once the store has been read (when a key is
// first needed, or when a page shows this field), not when the settings are read. Every applied
// change is saved to the store, once: a change typed into the field when the edit is finished
// (Return, leaving the field, the page's Apply, OK or Cancel).
class CredentialAspect : public Utils::StringAspect
{
    Q_OBJECT

public:
    explicit CredentialAspect(Utils::AspectContainer *container = nullptr);

    // Takes the value from the credential store. A plain value that an earlier version left in
    // the settings file is moved into the store and removed from the file.
    void readSettings() override;
    // Saves a typed value whose edit is still open; nothing reaches the settings file.
    void writeSettings() const override;
    // An auto-applying key already holds what was typed: leaving the page keeps it.
    void cancel() override;

    void fromMap(const Utils::Store &map) override;
    void toMap(Utils::Store &map) const override;

protected:
    void addToLayoutImpl(Layouting::Layout &parent) override;

private:
    QString storeKey() const;
    void takeValue(const QString &value);
    // Takes the stored value once the store has been read, unless a value is set before.
    void takeStoredWhenLoaded();
    // Hands the value to the store unless it holds it already, and ends the edit being typed.
    void store() const;

    mutable bool m_typing = false;
    // The store has not yet been asked for this key's value.
    mutable bool m_unread = false;
    QMetaObject::Connection m_loadedConnection;
};

} // namespace Tesselo::Settings
