// Files by UTF-8 path. They lie in folders that a user can write, so no call here follows a link unasked.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/handle.h"

namespace lumrel {

struct file_request {
    std::string path;
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = 0;
    bool follow_links = false;  // only together with a user's rights
    SECURITY_ATTRIBUTES* security = nullptr;
};

// With the service's own rights, shared for reading, writing and deletion. On failure GetLastError tells why.
common::Handle lumrel_open(const file_request& request);

// Opens a file as somebody would be allowed to: lumrel_open for the service, rights_of_token for a client.
using user_rights = std::function<common::Handle(const file_request&)>;
user_rights rights_of_token(common::Handle impersonation_token);

inline constexpr size_t kLargestFile = 64 * 1024 * 1024;

std::optional<std::string> lumrel_read_file(const std::string& path, const user_rights& rights = lumrel_open,
                                            size_t limit = kLargestFile);

// Who beside the service and administrators may read a file that the service writes. Nobody else may change it.
enum class file_readers { service_only, all_users };

// A new file in place of whatever had the name, so that nothing of a planted one lives on. Flushed to disk.
bool lumrel_write_file(const std::string& path, std::string_view bytes, file_readers readers);
common::Handle lumrel_create_file(const std::string& path, file_readers readers);

// The same, whole or not at all: the bytes go to PATH.tmp first, which then takes the name in one move, so that a
// crash as they are written leaves the file that was there. A link at either name goes; none is followed.
bool lumrel_replace_file(const std::string& path, std::string_view bytes, file_readers readers);

// State that an earlier run left behind: nothing unless the service's account or Administrators own the file.
std::optional<std::string> read_saved_state(const std::string& path);
bool is_trusted_owner(PSID owner);
bool has_trusted_owner(HANDLE file);

// Clears read-only, hidden and the like.
bool file_set_normal_attributes(HANDLE file);

// Also a read-only file.
bool lumrel_unlink(const std::string& path);

// One replacing move.
bool lumrel_rename(const std::string& from, const std::string& to);

// Whether something has that name.
bool lumrel_access(const std::string& path);

// For a path that a client named, which the service does not touch as itself. Being refused is not being missing.
bool is_missing(const std::string& path, const user_rights& caller);

// Why a folder of a client's cannot take the files that the service writes there for it, or null: the client must be
// able to write it, and it must be no link.
const char* client_folder_fault(const std::string& folder, const user_rights& caller);

}  // namespace lumrel
