#include "helper/engines/engine_files.h"

#include <sddl.h>

#include <algorithm>

#include "common/file.h"
#include "common/safe_file.h"
#include "common/utf.h"
#include "helper/engines/error.h"
#include "helper/engines/file_names.h"
#include "helper/service/library/library.h"

namespace lumrel {
namespace {

// Users may list it and delete it or what is in it, so that the GUI can empty its folder after a crash.
constexpr const wchar_t* kPublicFolderSecurity = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;OW)(A;;0x1300E9;;;AU)";

// Deletion is never shared, which also keeps the folders above from being renamed.
common::Handle hold(const std::string& path, DWORD sharing) {
    common::Handle file = common::open_without_links(common::to_wide(path), GENERIC_READ, sharing, OPEN_EXISTING);
    if (!file) give_up("Failed to open '%s': %lu", path.c_str(), GetLastError());
    return file;
}

void remove_folder(const std::string& path) {
    const common::Handle folder = lumrel_open({.path = path, .access = DELETE, .flags = FILE_FLAG_BACKUP_SEMANTICS});
    if (folder) common::delete_open_file(folder.get());
}

bool create_public_folder(const std::string& path) {
    common::LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPublicFolderSecurity, SDDL_REVISION_1, descriptor.put(),
                                                              nullptr)) {
        return false;
    }
    SECURITY_ATTRIBUTES security{sizeof security, descriptor.get(), FALSE};
    return CreateDirectoryW(common::to_wide(path).c_str(), &security);
}

bool is_own(const std::string& path) {
    const common::Handle found = lumrel_open({.path = path, .flags = FILE_FLAG_BACKUP_SEMANTICS});
    return found && has_trusted_owner(found.get());
}

std::string last_lines(HANDLE file, size_t max_length) {
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    const LARGE_INTEGER start{.QuadPart = std::max<LONGLONG>(size.QuadPart - static_cast<LONGLONG>(max_length), 0)};
    std::string text(max_length, '\0');
    DWORD length = 0;
    if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &length, nullptr);
    }
    text.resize(length);
    if (start.QuadPart > 0) text.erase(0, text.find('\n') + 1);
    return text;
}

}  // namespace

std::string engine_files::add_input(std::string_view name, std::string_view bytes) {
    std::string path = tmp_path(name);
    held_file& file = temporary_.emplace_back(held_file{path});
    if (!lumrel_write_file(path, bytes, file_readers::service_only)) give_up("Failed to write '%s'", path.c_str());
    file.handle = hold(path, FILE_SHARE_READ);
    if (common::read_all(file.handle.get(), bytes.size()) != bytes)
        give_up("'%s' has been tampered with", path.c_str());
    return path;
}

std::string engine_files::add_public_folder(std::string_view name, std::string_view file_name, std::string_view bytes) {
    const std::string inner_name = std::string(name).append("/").append(file_name);
    folder_ = tmp_path(name);
    if (!create_public_folder(folder_)) give_up("Failed to create '%s': %lu", folder_.c_str(), GetLastError());
    add_input(inner_name, bytes);
    if (!is_own(folder_)) give_up("'%s' has been tampered with", folder_.c_str());
    return folder_;
}

engine_files::held_file engine_files::hold_new_output(const std::string& path) {
    if (!lumrel_write_file(path, "", file_readers::all_users)) give_up("Failed to create '%s'", path.c_str());
    return {path, hold(path, FILE_SHARE_READ | FILE_SHARE_WRITE)};
}

std::string engine_files::add_log(std::string_view name) {
    return logs_.emplace_back(hold_new_output(tmp_path(name))).path;
}

std::string engine_files::add_pid_file(const std::string& path) {
    return temporary_.emplace_back(hold_new_output(path)).path;
}

std::string engine_files::log_path() const {
    return logs_.empty() ? "" : logs_.front().path;
}

std::string engine_files::recent_logs(size_t max_length) const {
    std::string text;
    for (const held_file& log : logs_) text += last_lines(log.handle.get(), max_length / logs_.size());
    return text;
}

void engine_files::release() {
    for (held_file& file : temporary_) {
        file.handle.reset();
        lumrel_unlink(file.path);
    }
    if (!folder_.empty()) remove_folder(folder_);
    temporary_.clear();
    logs_.clear();
    folder_.clear();
}

void remove_leftover_engine_files() {
    const std::string pac_file = std::string(kWebFolder).append("/").append(kPacFile);
    const std::string_view names[] = {kOpenVpnFile, kOpenVpnPasswordFile, kShadowsocksFile, kSirrowFile, kXrayFile,
                                      pac_file};
    for (const std::string_view name : names) {
        if (is_own(tmp_path(name))) lumrel_unlink(tmp_path(name));
    }
    remove_folder(tmp_path(kWebFolder));
}

}  // namespace lumrel
