#pragma once

#include <utils/store.h>

#include <QStringList>

// The history lists the host's completers keep in the settings store, for the host's aspects and
// its tests. Plug-ins reach a history only through a field's completer or the settings store.
namespace Utils::Host {

Key historySettingsKey(const Key &historyKey);
QStringList historyEntries(const Key &historyKey);
// Puts text first, dropping an older copy of it; empty or blank text is not recorded, and the
// list keeps at most maximumHistoryEntries() entries.
void addHistoryEntry(const Key &historyKey, const QString &text);
void clearHistory(const Key &historyKey);
int maximumHistoryEntries();

} // namespace Utils::Host
