// Only one instance of the GUI runs on a computer.
#pragma once

#include <optional>

#include "gui/shell/main_window/main_command.h"

// True when another instance runs and has been handed the task, or brought to the front. When that instance cannot be
// reached, the process ends with a message.
bool ensure_single_instance(std::optional<MainCommand> task);
