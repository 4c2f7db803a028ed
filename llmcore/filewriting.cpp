#include "filewriting.h"

#include <QSaveFile>

namespace Tesselo::LLMCore {

Utils::expected_str<void> writeAndCommit(QSaveFile &file, const QByteArray &data)
{
    // A write the system cut short (the disk filled up) is tried again with the rest: that one
    // fails with the system's reason.
    qsizetype written = 0;
    while (written < data.size()) {
        const qint64 count = file.write(data.constData() + written, data.size() - written);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return Utils::make_unexpected(reason);
        }
        written += count;
    }
    if (!file.flush() || !file.commit())
        return Utils::make_unexpected(file.errorString());
    return {};
}

} // namespace Tesselo::LLMCore
