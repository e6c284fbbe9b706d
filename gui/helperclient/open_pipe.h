// Opens the client's end of the helper pipe, and makes sure who is at the other end.
#pragma once

#include "common/handle.h"

// The pipe is served by a process that is neither the helper service nor one of this user's.
inline constexpr DWORD kErrorForeignPipeServer = ERROR_INVALID_OWNER;

// An overlapped handle. On failure it is empty and `error` tells why: ERROR_FILE_NOT_FOUND when nobody serves the
// pipe, ERROR_PIPE_BUSY when every instance stayed busy for 3 s.
common::Handle open_helper_pipe(DWORD& error);
