/*
 * Converts between byte-array-keyed stores and string-keyed variant maps, entry by entry.
 */
#include "store.h"

namespace Utils {

QVariantMap mapFromStore(const Store &store)
{
    QVariantMap map;
    for (auto it = store.cbegin(); it != store.cend(); ++it)
        map.insert(stringFromKey(it.key()), it.value());
    return map;
}

Store storeFromMap(const QVariantMap &map)
{
    Store store;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        store.insert(keyFromString(it.key()), it.value());
    return store;
}

// The variant holds a QVariantMap, not a Store, which is the form storeFromVariant() unpacks.
QVariant variantFromStore(const Store &store)
{
    return mapFromStore(store);
}

// A variant that does not convert to a map gives an empty store.
Store storeFromVariant(const QVariant &value)
{
    return storeFromMap(value.toMap());
}

} // namespace Utils
