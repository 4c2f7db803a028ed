#pragma once

#include <utils/expected.h>

#include <QByteArray>

QT_BEGIN_NAMESPACE
class QSaveFile;
QT_END_NAMESPACE

namespace Tesselo::LLMCore {

// Writes all of `data` into `file`, opened with QIODevice::Unbuffered, and commits it only
// once every byte has reached the system. Qt's buffered writes lose the system's reason when a
// flush stops short ("Unknown error"), and commit() renames even after its own flush failed;
// unbuffered, the write that fails says why ("No space left on device"), and a failure leaves
// the file that was there whole. The reason is the file's error string.
Utils::expected_str<void> writeAndCommit(QSaveFile &file, const QByteArray &data);

} // namespace Tesselo::LLMCore
