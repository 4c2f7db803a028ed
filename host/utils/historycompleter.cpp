#include "historycompleter.h"

#include <utils/host/historystore.h>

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

HistoryCompleter::~HistoryCompleter() = default;

bool HistoryCompleter::historyExistsFor(const Key &historyKey)
{
    return !Host::historyEntries(historyKey).isEmpty();
}

void HistoryCompleter::addEntry(const QString &text)
{
    Host::addHistoryEntry(m_historyKey, text);
    reload();
}

void HistoryCompleter::clearHistory()
{
    Host::clearHistory(m_historyKey);
    reload();
}

void HistoryCompleter::reload()
{
    m_model->setStringList(Host::historyEntries(m_historyKey));
}

Key Host::historySettingsKey(const Key &historyKey)
{
    return "CompleterHistory/" + historyKey;
}

QStringList Host::historyEntries(const Key &historyKey)
{
    if (historyKey.isEmpty())
        return {};
    QtcSettings *settings = BaseAspect::qtcSettings();
    if (!settings)
        return {};
    return settings->value(historySettingsKey(historyKey)).toStringList();
}

void Host::addHistoryEntry(const Key &historyKey, const QString &text)
{
    if (historyKey.isEmpty() || text.trimmed().isEmpty())
        return;
    QtcSettings *settings = BaseAspect::qtcSettings();
    if (!settings)
        return;
    QStringList list = historyEntries(historyKey);
    if (!list.isEmpty() && list.first() == text)
        return;
    list.removeAll(text);
    list.prepend(text);
    while (list.size() > maximumHistoryEntries())
        list.removeLast();
    settings->setValue(historySettingsKey(historyKey), list);
    settings->sync();
}

void Host::clearHistory(const Key &historyKey)
{
    if (QtcSettings *settings = BaseAspect::qtcSettings()) {
        settings->remove(historySettingsKey(historyKey));
        settings->sync();
    }
}

int Host::maximumHistoryEntries()
{
    return 50;
}

} // namespace Utils
