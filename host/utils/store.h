#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace Utils {

// Settings keys and the key-value maps that settings, aspects and projects exchange.
using Key = QByteArray;
using Store = QMap<Key, QVariant>;

inline Key keyFromString(const QString &str)
{
    return str.toUtf8();
}

inline QString stringFromKey(const Key &key)
{
    return QString::fromUtf8(key);
}

QVariantMap mapFromStore(const Store &store);
Store storeFromMap(const QVariantMap &map);
QVariant variantFromStore(const Store &store);
Store storeFromVariant(const QVariant &value);

} // namespace Utils
