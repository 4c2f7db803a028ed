/*
 * Backs a popup completer with a per-key list of strings in the host settings. The static
 * functions read and write the stored list, while an instance shows a copy of it in a string list
 * model, so entries stored through the static functions appear there after the next reload(). An
 * empty key or an absent settings store gives an empty list.
 */
#include "historycompleter.h"

#include "aspects.h"
#include "qtcsettings.h"

#include <QStringListModel>

namespace Utils {

HistoryCompleter::HistoryCompleter(const Key &historyKey, QObject *parent)
    : QCompleter(parent)
    , m_historyKey(historyKey)
    , m_model(new QStringListModel(this))
{
    setModel(m_model);
    setCaseSensitivity(Qt::CaseInsensitive);
    setCompletionMode(QCompleter::PopupCompletion);
    reload();
}

void HistoryCompleter::addEntry(const QString &text)
{
    addEntry(m_historyKey, text);
    reload();
}

void HistoryCompleter::reload()
{
    m_model->setStringList(entries(m_historyKey));
}

Key HistoryCompleter::settingsKey(const Key &historyKey)
{
    return "CompleterHistory/" + historyKey;
}

QStringList HistoryCompleter::entries(const Key &historyKey)
{
    if (historyKey.isEmpty())
        return {};
    QtcSettings *settings = BaseAspect::qtcSettings();
    if (!settings)
        return {};
    return settings->value(settingsKey(historyKey)).toStringList();
}

void HistoryCompleter::addEntry(const Key &historyKey, const QString &text)
{
    if (historyKey.isEmpty() || text.trimmed().isEmpty())
        return;
    QtcSettings *settings = BaseAspect::qtcSettings();
    if (!settings)
        return;
    QStringList list = entries(historyKey);
    if (!list.isEmpty() && list.first() == text)
        return;
    // The comparison is case-sensitive, unlike the completion, so "Foo" and "foo" are kept as two
    // entries.
    list.removeAll(text);
    list.prepend(text);
    // A full list of 50 grows to 51 with the new entry, and the oldest one goes.
    while (list.size() > maximumEntries())
        list.removeLast();
    settings->setValue(settingsKey(historyKey), list);
    settings->sync();
}

void HistoryCompleter::clearHistory(const Key &historyKey)
{
    if (QtcSettings *settings = BaseAspect::qtcSettings()) {
        settings->remove(settingsKey(historyKey));
        settings->sync();
    }
}

int HistoryCompleter::maximumEntries()
{
    return 50;
}

} // namespace Utils
