// The file that the log goes to.
#pragma once

#include <cstdint>
#include <string>

#include "helper/service/library/files.h"

namespace lumrel {

enum class log_opening { truncate, append };

// Closes the present file first; after a failure the log goes to standard error only.
bool lumrel_set_log_file(const std::string& path, log_opening opening, const user_rights& caller);

void lumrel_close_log_file();

// How many log files have begun afresh: what the log tells once is told again in a new one.
uint64_t lumrel_log_file_starts();

}  // namespace lumrel
