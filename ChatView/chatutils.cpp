/*
 * Replaces the system clipboard's contents with the given text, leaving X11's separate mouse
 * selection untouched.
 */
#include "chatutils.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Tesselo::Chat {

ChatUtils::ChatUtils(QObject *parent)
    : QObject(parent)
{}

void ChatUtils::copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace Tesselo::Chat
