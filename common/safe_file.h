// File access for privileged programs in folders that the user can write, where a planted link could lead anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/handle.h"

namespace common {

// Like CreateFileW, but fails with ERROR_ACCESS_DENIED when the file or a folder above it is a reparse point, or
// when the file has a second name. CREATE_ALWAYS truncates only after these checks.
Handle open_without_links(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags = 0,
                          SECURITY_ATTRIBUTES* security = nullptr);

// Deletes the name alone: a link of any kind there goes, and what it leads to stays as it was. The name is free at
// once where the file system can, also while a reader has the file open. Fails with ERROR_ACCESS_DENIED when a
// folder above it is a reparse point, and for a folder or a name that leads out of its folder.
bool delete_name(const std::wstring& path);

// Who beside this program's own account and Administrators may read a protected file. Nobody else may change it.
enum class Readers { none, all_users };

// For a new file: protected, so that it inherits nothing from a user's folder and its owner vouches for its contents.
LocalMemory<PSECURITY_DESCRIPTOR> protected_file_security(Readers readers);

// The account that the process runs as; empty when Windows does not tell it, and GetLastError tells why.
std::vector<uint8_t> account_sid_of(HANDLE process);
std::vector<uint8_t> own_account_sid();

// Whether the owner is this program's own account or Administrators, so that no other user can have made the file.
bool is_trusted_owner(PSID owner);
bool has_trusted_owner(HANDLE file);

// Marks an open file for deletion, so that no path is looked up again. The handle needs DELETE access.
bool delete_open_file(HANDLE file);

}  // namespace common
