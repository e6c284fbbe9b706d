// File access for privileged programs in folders that the user can write, where a planted link could lead anywhere.
#pragma once

#include <string>

#include "common/handle.h"

namespace common {

// Like CreateFileW, but fails with ERROR_ACCESS_DENIED when the file or a folder above it is a reparse point, or
// when the file has a second name. CREATE_ALWAYS truncates only after these checks.
Handle open_without_links(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags = 0,
                          SECURITY_ATTRIBUTES* security = nullptr);

// Marks an open file for deletion, so that no path is looked up again. The handle needs DELETE access.
bool delete_open_file(HANDLE file);

}  // namespace common
