// The folder of generated configurations, which the helper service works in too.
#pragma once

#include <string>
#include <string_view>

std::wstring config_folder_path(std::string_view file_name);

void delete_config_folder();

// Gives a new connection an empty folder, unless it holds settings that are still to be restored.
bool prepare_config_folder();
