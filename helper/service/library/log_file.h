// The file that the log goes to.
#pragma once

#include <string>

#include "helper/service/library/files.h"

namespace lumrel {

enum class log_opening { truncate, append };

// Closes the present file first; after a failure the log goes to standard error only.
bool lumrel_set_log_file(const std::string& path, log_opening opening, const user_rights& caller);

void lumrel_close_log_file();

}  // namespace lumrel
