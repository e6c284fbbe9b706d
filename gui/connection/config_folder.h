// The folder of generated configurations, which the helper service works in too.
#pragma once

void delete_config_folder();

// Gives a new connection an empty folder, unless it holds settings that are still to be restored.
bool prepare_config_folder();
