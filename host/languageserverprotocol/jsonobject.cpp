/*
 * Tests for required keys: a null value counts as present, an empty list passes.
 */
#include "jsonobject.h"

namespace LanguageServerProtocol {

bool JsonObject::containsAll(std::initializer_list<Key> keys) const
{
    for (const Key key : keys) {
        if (!m_jsonObject.contains(key))
            return false;
    }
    return true;
}

} // namespace LanguageServerProtocol
