#pragma once

#include "store.h"

#include <QCompleter>

QT_BEGIN_NAMESPACE
class QStringListModel;
QT_END_NAMESPACE

namespace Utils {

class StringAspect;

// The list of values a user has entered in a field, kept in the host settings store under
// "CompleterHistory/" followed by the history key, newest first and without duplicates. A
// completer belongs to its line edit (made with it as parent, destroyed with it).
class HistoryCompleter : public QCompleter
{
    Q_OBJECT

public:
    HistoryCompleter(const Key &historyKey, QObject *parent = nullptr);

    static bool historyExistsFor(const Key &historyKey);

    // Puts text first in the history; the completer follows at once.
    void addEntry(const QString &text);
    void clearHistory();

private:
    ~HistoryCompleter() override;

    friend class StringAspect;
    // Reads the list again, after another field of the same history added to it.
    void reload();

    Key m_historyKey;
    QStringListModel *m_model = nullptr;
};

} // namespace Utils
