#include "helper/service/library/files.h"

#include <cstring>
#include <memory>

#include "common/file.h"
#include "common/safe_file.h"
#include "helper/service/library/log.h"
#include "helper/service/library/paths.h"
#include "ipc/last_error.h"

namespace lumrel {
namespace {

common::LocalMemory<PSECURITY_DESCRIPTOR> security_for(file_readers readers) {
    return common::protected_file_security(readers == file_readers::all_users ? common::Readers::all_users
                                                                              : common::Readers::none);
}

// With POSIX semantics first, which replace a target that a reader holds open, as the file systems that have them
// can; the plain move fails then.
bool move_open_file(HANDLE file, const std::wstring& target) {
    const size_t name_size = target.size() * sizeof(wchar_t);
    std::vector<char> storage(sizeof(FILE_RENAME_INFO) + name_size);
    auto* const move = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    move->FileNameLength = static_cast<DWORD>(name_size);
    std::memcpy(storage.data() + offsetof(FILE_RENAME_INFO, FileName), target.data(), name_size);
    const auto size = static_cast<DWORD>(storage.size());
    constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    move->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    if (SetFileInformationByHandle(file, kFileRenameInfoEx, move, size)) return true;
    move->Flags = 0;
    move->ReplaceIfExists = TRUE;
    return SetFileInformationByHandle(file, FileRenameInfo, move, size);
}

}  // namespace

common::Handle lumrel_open(const file_request& request) {
    const std::optional<std::wstring> path = utf8_to_wide(request.path);
    if (!path || path->empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    // Should the name be a pipe's, its server may not act as the service.
    const DWORD flags = request.flags | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS;
    if (!request.follow_links) {
        return common::open_without_links(*path, request.access, common::kShareEverything, request.disposition, flags,
                                          request.security);
    }
    return common::Handle(CreateFileW(path->c_str(), request.access, common::kShareEverything, request.security,
                                      request.disposition, flags, nullptr));
}

user_rights rights_of_token(common::Handle impersonation_token) {
    return [token = std::make_shared<common::Handle>(std::move(impersonation_token))](const file_request& request) {
        ipc::LastError error;
        if (!*token) SetLastError(ERROR_NO_TOKEN);
        if (!*token || !SetThreadToken(nullptr, token->get())) return error.keep(common::Handle());
        common::Handle file = error.keep(lumrel_open(request));
        if (!RevertToSelf()) lumrel_log(kFatal, "Cannot return to the service's own rights: %lu", GetLastError());
        return file;
    };
}

std::optional<std::string> lumrel_read_file(const std::string& path, const user_rights& rights, size_t limit) {
    const common::Handle file = rights({.path = path});
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
    return common::read_all(file.get(), limit);
}

common::Handle lumrel_create_file(const std::string& path, file_readers readers) {
    ipc::LastError error;
    const auto descriptor = security_for(readers);
    if (!descriptor) return error.keep(common::Handle());
    SECURITY_ATTRIBUTES security{sizeof security, descriptor.get(), FALSE};
    lumrel_unlink(path);
    return error.keep(lumrel_open(
        {.path = path, .access = GENERIC_READ | GENERIC_WRITE, .disposition = CREATE_NEW, .security = &security}));
}

bool lumrel_write_file(const std::string& path, std::string_view bytes, file_readers readers) {
    const common::Handle file = lumrel_create_file(path, readers);
    if (file && common::write_all(file.get(), bytes) && FlushFileBuffers(file.get())) return true;
    lumrel_log(kOrdinary, "Failed to write '%s': %lu", path.c_str(), GetLastError());
    return false;
}

bool lumrel_replace_file(const std::string& path, std::string_view bytes, file_readers readers) {
    const std::string draft = path + ".tmp";
    if (lumrel_write_file(draft, bytes, readers) && lumrel_rename(draft, path)) return true;
    lumrel_unlink(draft);
    return false;
}

bool is_trusted_owner(PSID owner) {
    return common::is_trusted_owner(owner);
}

bool has_trusted_owner(HANDLE file) {
    return common::has_trusted_owner(file);
}

std::optional<std::string> read_saved_state(const std::string& path) {
    const common::Handle file = lumrel_open({.path = path});
    if (!file) return std::nullopt;
    if (has_trusted_owner(file.get())) return common::read_all(file.get(), kLargestFile);
    lumrel_log(kOrdinary, "Ignoring '%s': it does not belong to the service", path.c_str());
    return std::nullopt;
}

bool file_set_normal_attributes(HANDLE file) {
    FILE_BASIC_INFO facts{};  // times of zero stay as they are
    facts.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &facts, sizeof facts);
}

bool lumrel_unlink(const std::string& path) {
    if (const auto file = lumrel_open({.path = path, .access = FILE_WRITE_ATTRIBUTES})) {
        file_set_normal_attributes(file.get());
    }
    // A link planted at the name goes, and what it leads to stays as it was.
    const std::optional<std::wstring> wide = utf8_to_wide(path);
    return wide && common::delete_name(*wide);
}

bool lumrel_rename(const std::string& from, const std::string& to) {
    // The target's folder is held open, and nobody may move it meanwhile, so that it stays the link-free one that was
    // checked: a junction cannot take its place.
    const std::string target = path_full(to).value_or("");
    const std::optional<std::wstring> folder_path = utf8_to_wide(path_dirname(target) + "/");
    const common::Handle folder =
        folder_path ? common::open_without_links(*folder_path, FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS)
                    : common::Handle();
    const common::Handle file = folder ? lumrel_open({.path = from, .access = DELETE}) : common::Handle();
    if (file && move_open_file(file.get(), windows_path(target))) return true;
    lumrel_log(kOrdinary, "Rename '%s'->'%s' failed: %lu", from.c_str(), to.c_str(), GetLastError());
    return false;
}

bool lumrel_access(const std::string& path) {
    const std::optional<std::wstring> wide = utf8_to_wide(path);
    return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_missing(const std::string& path, const user_rights& caller) {
    if (caller({.path = path, .access = FILE_READ_ATTRIBUTES, .flags = FILE_FLAG_BACKUP_SEMANTICS})) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

const char* client_folder_fault(const std::string& folder, const user_rights& caller) {
    constexpr const char* kRefused = "is a link, or is not writable for the caller";
    // "C:" alone would mean that drive's current folder.
    const std::string path = folder.ends_with(':') ? folder + "/" : folder;
    const auto open = [&](DWORD access) {
        return caller({.path = path, .access = access, .flags = FILE_FLAG_BACKUP_SEMANTICS});
    };
    if (is_missing(path, caller)) return "does not exist";
    const common::Handle found = open(FILE_READ_ATTRIBUTES);
    if (!found) return kRefused;
    BY_HANDLE_FILE_INFORMATION facts;
    if (!GetFileInformationByHandle(found.get(), &facts)) return "vanished";
    if (!(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return "is not a directory";
    return open(FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY) ? nullptr : kRefused;
}

}  // namespace lumrel
