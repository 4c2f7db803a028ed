/*
 * Writes a failed soft assertion's text to Qt's debug output and returns.
 */
#include "qtcassert.h"

#include <QDebug>

namespace Utils {

void writeAssertLocation(const char *msg)
{
    qDebug("SOFT ASSERT: %s", msg);
}

} // namespace Utils
