// The tasks in the menu of the program's taskbar button. Main thread only; failures are only logged.
#pragma once

#include <string>

void publish_jump_list_once();

// An empty title leaves the connection task out. The list is written again only when the title changes.
void set_jump_list_connection_title(const std::wstring& title);
