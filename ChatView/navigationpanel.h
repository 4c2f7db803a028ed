#pragma once

#include <coreplugin/inavigationwidgetfactory.h>

namespace Tesselo::Chat {

// The chat as a side-bar view, opened with Ctrl+Alt+C. Each view it makes is a new chat widget
// with its own conversation, apart from the output pane's; the side bar owns the views.
class NavigationPanel : public Core::INavigationWidgetFactory
{
    Q_OBJECT

public:
    NavigationPanel();

    Core::NavigationView createWidget() override;
};

} // namespace Tesselo::Chat
