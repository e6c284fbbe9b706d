// The commands that can be asked for from outside, with "-task:" and a name.
#pragma once

#include <optional>
#include <string_view>

#include "gui/shell/main_window/main_command.h"

inline constexpr std::string_view kTaskSwitch = "-task:";

struct Task {
    std::string_view name;
    MainCommand command;
    const wchar_t* title;  // null: it follows the state of the connection
    bool separator_follows = false;
};

// In the order of the jump list.
inline constexpr Task kTasks[] = {
    {"quit", kQuitCommand, L"Quit", true},
    {"connection", kToggleConnectionCommand, nullptr, true},
    {"preferences", kPreferencesCommand, L"Preferences...", true},
    {"help", kHelpCommand, L"Help...", true},
    {"viewlog", kViewLogCommand, L"View log"},
    {"updateconfig", kUpdateConfigurationCommand, L"Update configuration"},
    {"checkupdate", kCheckUpdateCommand, L"Update this app"},
};

// Takes an argument in lower case.
constexpr std::optional<MainCommand> task_command_id(std::string_view argument) {
    for (const Task& task : kTasks) {
        if (argument.starts_with(kTaskSwitch) && argument.substr(kTaskSwitch.size()) == task.name) return task.command;
    }
    return std::nullopt;
}
