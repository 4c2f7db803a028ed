#pragma once

#include "store.h"

#include <QCompleter>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QStringListModel;
QT_END_NAMESPACE

namespace Utils {

// The list of values a user has entered in a field, kept in the host settings store under
// "CompleterHistory/" followed by the history key, newest first and without duplicates.
class HistoryCompleter : public QCompleter
{
    Q_OBJECT

public:
    HistoryCompleter(const Key &historyKey, QObject *parent = nullptr);

    Key historyKey() const { return m_historyKey; }

    // Adds the line edit's current text to the history; the completer follows at once.
    void addEntry(const QString &text);
    void reload();

    static Key settingsKey(const Key &historyKey);
    static QStringList entries(const Key &historyKey);
    // Puts text first, dropping an older copy of it; empty or blank text is not recorded.
    static void addEntry(const Key &historyKey, const QString &text);
    static void clearHistory(const Key &historyKey);
    static int maximumEntries();

private:
    Key m_historyKey;
    QStringListModel *m_model = nullptr;
};

} // namespace Utils
