// Reads lines from a socket without a buffer of its own, so that anyone may read on.
#pragma once

#include <chrono>
#include <string>

#include "common/win32.h"

namespace lumrel {

enum class line_status { read, timed_out, closed };

// `line` loses its line ending. An unfinished line stays in the socket; an over-long one comes in pieces.
line_status socket_read_line(SOCKET socket, std::string& line, std::chrono::milliseconds limit);

}  // namespace lumrel
