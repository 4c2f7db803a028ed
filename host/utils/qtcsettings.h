#pragma once

#include "store.h"

#include <QSettings>

namespace Utils {

// QSettings addressed with Utils::Key, with the convenience of dropping values that equal
// their default so that the settings file only holds what the user changed.
class QtcSettings : public QSettings
{
public:
    using QSettings::QSettings;

    void beginGroup(const Key &prefix) { QSettings::beginGroup(stringFromKey(prefix)); }

    QVariant value(const Key &key) const { return QSettings::value(stringFromKey(key)); }
    QVariant value(const Key &key, const QVariant &def) const
    {
        return QSettings::value(stringFromKey(key), def);
    }
    void setValue(const Key &key, const QVariant &value)
    {
        QSettings::setValue(stringFromKey(key), value);
    }
    void remove(const Key &key) { QSettings::remove(stringFromKey(key)); }
    bool contains(const Key &key) const { return QSettings::contains(stringFromKey(key)); }

    template<typename T>
    void setValueWithDefault(const Key &key, const T &val, const T &defaultValue)
    {
        if (val == defaultValue)
            remove(key);
        else
            setValue(key, QVariant::fromValue(val));
    }

    template<typename T>
    void setValueWithDefault(const Key &key, const T &val)
    {
        if (val == T())
            remove(key);
        else
            setValue(key, QVariant::fromValue(val));
    }
};

} // namespace Utils
