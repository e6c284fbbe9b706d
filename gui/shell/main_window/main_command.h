// The main window's commands, which menus, accelerators, the jump list and a second start all send.
#pragma once

// The numbers travel between instances, and accelerators.rc repeats three of them.
enum MainCommand : unsigned {
    kServerListCommand = 104,
    kConnectButtonCommand = 105,
    kConnectionMenuCommand = 107,
    kOptionsButtonCommand = 108,
    kPreferencesCommand = 201,
    kViewLogCommand = 202,
    kUpdateConfigurationCommand = 204,
    kCheckUpdateCommand = 205,
    kQuitCommand = 206,
    kLogOutCommand = 207,
    kToggleConnectionCommand = 208,
    kHelpCommand = 209,
    kFirstConnectionItemCommand = 4096,
};
