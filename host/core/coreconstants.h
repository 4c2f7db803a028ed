#pragma once

namespace Core::Constants {

// Action containers of the main window's menu bar.
const char MENU_BAR[] = "MenuBar";
const char M_FILE[] = "File";
const char M_TOOLS[] = "Tools";
const char M_WINDOW[] = "Window";
const char M_HELP[] = "Help";

// Commands of the main window.
const char EXIT[] = "QtCreator.Exit";
const char OPTIONS[] = "QtCreator.Options";
const char ABOUT_HOST[] = "QtCreator.AboutHost";
const char OUTPUTPANE_GENERAL_MESSAGES[] = "QtCreator.Pane.GeneralMessages";
const char TOGGLE_OUTPUT_PANE[] = "QtCreator.ToggleOutputPane";

// Output panes.
const char GENERAL_MESSAGES_PANE[] = "GeneralMessages";

const char C_GLOBAL[] = "Global Context";

} // namespace Core::Constants
