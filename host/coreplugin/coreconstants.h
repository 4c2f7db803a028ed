#pragma once

namespace Core::Constants {

// Action containers of the main window's menu bar.
const char MENU_BAR[] = "MenuBar";
const char M_FILE[] = "File";
const char M_EDIT[] = "Edit";
const char M_TOOLS[] = "Tools";
const char M_WINDOW[] = "Window";
const char M_HELP[] = "Help";

// Groups every action container starts with; an item added without a group goes to the second.
const char G_DEFAULT_ONE[] = "QtCreator.Group.Default.One";
const char G_DEFAULT_TWO[] = "QtCreator.Group.Default.Two";
const char G_DEFAULT_THREE[] = "QtCreator.Group.Default.Three";

// Groups of the File menu, in their order.
const char G_FILE_NEW[] = "QtCreator.Group.File.New";
const char G_FILE_OPEN[] = "QtCreator.Group.File.Open";
const char G_FILE_PROJECT[] = "QtCreator.Group.File.Project";
const char G_FILE_SAVE[] = "QtCreator.Group.File.Save";
const char G_FILE_CLOSE[] = "QtCreator.Group.File.Close";
const char G_FILE_OTHER[] = "QtCreator.Group.File.Other";

// The group of the Window menu that lists the output panes.
const char G_WINDOW_PANES[] = "QtCreator.Group.Window.Panes";

// Commands of the main window.
const char OPEN[] = "QtCreator.Open";
const char SAVE[] = "QtCreator.Save";
const char CLOSE[] = "QtCreator.Close";
const char EXIT[] = "QtCreator.Exit";
const char OPTIONS[] = "QtCreator.Options";
const char ABOUT_HOST[] = "QtCreator.AboutHost";
// Each output pane's command is this prefix followed by the pane's id.
const char OUTPUTPANE_PREFIX[] = "QtCreator.Pane.";
const char OUTPUTPANE_GENERAL_MESSAGES[] = "QtCreator.Pane.GeneralMessages";
const char TOGGLE_OUTPUT_PANE[] = "QtCreator.ToggleOutputPane";
const char TOGGLE_LEFT_SIDEBAR[] = "QtCreator.ToggleLeftSidebar";

// Output panes.
const char GENERAL_MESSAGES_PANE[] = "GeneralMessages";

const char C_GLOBAL[] = "Global Context";

} // namespace Core::Constants
