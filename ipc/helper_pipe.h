// The helper's named pipe and who may use it.
#pragma once

#include "common/handle.h"
#include "ipc/frame.h"

namespace ipc {

// All that an ordinary user is granted, and so all that a client may ask for: GENERIC_WRITE would include the
// right to create instances of the pipe.
inline constexpr DWORD kHelperPipeClientAccess =
    FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

const wchar_t* helper_pipe_name();

// An overlapped server end for local clients. `first` fails when another process serves the name.
// On failure the handle is empty and GetLastError tells why.
common::Handle create_helper_pipe_instance(bool first);

// The SID of the user that a process, or this one, runs as; empty on failure.
Bytes process_user_sid(HANDLE process);
Bytes current_user_sid();

}  // namespace ipc
