/*
 * Describes the chat's side-bar entry and fills each view through the chat view library, whose
 * error label appears when loading fails.
 */
#include "navigationpanel.h"

#include "chatviewlibrary.h"

namespace Tesselo::Chat {

NavigationPanel::NavigationPanel()
{
    setDisplayName(tr("Tesselo Chat"));
    setPriority(500);
    setId("TesseloChat");
    setActivationSequence(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
}

Core::NavigationView NavigationPanel::createWidget()
{
    return {ChatViewLibrary::createChat(QStringLiteral("sideBar")), {}};
}

} // namespace Tesselo::Chat
