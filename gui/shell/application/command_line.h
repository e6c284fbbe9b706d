// The GUI's command line: the modes that run without windows, and the task of a normal start.
#pragma once

#include <optional>
#include <span>

#include "gui/shell/main_window/main_command.h"

struct StartRequest {
    std::optional<int> exit_code;  // the command line has been dealt with, and the program is to end
    std::optional<MainCommand> task;
};

// Carries out the command modes and waits that it finds. Nothing of the application exists yet.
StartRequest parse_command_line(std::span<wchar_t* const> arguments);
