#include "common/safe_file.h"

#include <aclapi.h>
#include <sddl.h>

#include <optional>
#include <vector>

#include "common/file.h"

namespace common {
namespace {

std::wstring full_path(const std::wstring& path) {
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full;
}

// Where the separator after "C:" or after "\\host\share" stands.
size_t end_of_root(const std::wstring& path) {
    if (!path.starts_with(L"\\\\")) return path.find(L'\\');
    return path.find(L'\\', path.find(L'\\', 2) + 1);
}

bool is_no_link(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION facts;
    if (!GetFileInformationByHandle(file, &facts)) return false;
    const bool is_folder = facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (!(facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (is_folder || facts.nNumberOfLinks <= 1)) {
        return true;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

// While the handles are held, nobody can swap one of the folders for a junction.
std::optional<std::vector<Handle>> pin_folders_above(const std::wstring& path) {
    std::vector<Handle> folders;
    const size_t root = end_of_root(path);
    for (size_t end = path.find(L'\\', root + 1); end != std::wstring::npos; end = path.find(L'\\', end + 1)) {
        folders.emplace_back(CreateFileW(path.substr(0, end).c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!folders.back() || !is_no_link(folders.back().get())) return std::nullopt;
    }
    return folders;
}

std::wstring real_path(HANDLE file) {
    std::wstring path(GetFinalPathNameByHandleW(file, nullptr, 0, VOLUME_NAME_NT), L'\0');
    path.resize(GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_NT));
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path.ends_with(L'\\') ? path : path + L'\\';
}

// With POSIX semantics, which not every file system has.
bool delete_open_file_now(HANDLE file) {
    constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    DWORD delete_with_posix_semantics = 0x3;
    return SetFileInformationByHandle(file, kFileDispositionInfoEx, &delete_with_posix_semantics, sizeof(DWORD));
}

// A folder that is held open cannot be swapped, but while it is empty it can still be turned into a junction.
bool lies_within(HANDLE file, const std::vector<Handle>& folders) {
    if (folders.empty() || real_path(file).starts_with(real_path(folders.back().get()))) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

}  // namespace

Handle open_without_links(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags,
                          SECURITY_ATTRIBUTES* security) {
    const std::wstring full = full_path(path);
    const auto pinned = pin_folders_above(full);
    if (!pinned) return {};

    const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (truncate) disposition = disposition == CREATE_ALWAYS ? OPEN_ALWAYS : OPEN_EXISTING;
    Handle file(CreateFileW(full.c_str(), access | FILE_READ_ATTRIBUTES, sharing, security, disposition,
                            flags | FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || !is_no_link(file.get()) || !lies_within(file.get(), *pinned)) return {};
    if (truncate && !SetEndOfFile(file.get())) return {};
    return file;
}

bool delete_name(const std::wstring& path) {
    const std::wstring full = full_path(path);
    const auto pinned = pin_folders_above(full);
    if (!pinned) return false;
    const Handle name(CreateFileW(full.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareEverything, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return name && lies_within(name.get(), *pinned) &&
           (delete_open_file_now(name.get()) || delete_open_file(name.get()));
}

LocalMemory<PSECURITY_DESCRIPTOR> protected_file_security(Readers readers) {
    std::vector<uint8_t> own_sid = own_account_sid();
    LocalMemory<wchar_t*> own_name;
    if (own_sid.empty() || !ConvertSidToStringSidW(own_sid.data(), own_name.put())) return {};

    std::wstring text = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + std::wstring(own_name.get()) + L")";
    if (readers == Readers::all_users) text += L"(A;;FR;;;AU)";
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, descriptor.put(), nullptr);
    return descriptor;
}

std::vector<uint8_t> account_sid_of(HANDLE process) {
    Handle token;
    union {
        TOKEN_USER user;
        uint8_t room[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } information{};
    DWORD size = 0;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.put()) ||
        !GetTokenInformation(token.get(), TokenUser, &information, sizeof information, &size)) {
        const DWORD error = GetLastError();
        token.reset();
        SetLastError(error);
        return {};
    }
    const auto* sid = static_cast<const uint8_t*>(information.user.User.Sid);
    return {sid, sid + GetLengthSid(information.user.User.Sid)};
}

std::vector<uint8_t> own_account_sid() {
    return account_sid_of(GetCurrentProcess());
}

bool is_trusted_owner(PSID owner) {
    if (!owner) return false;
    if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) return true;
    std::vector<uint8_t> own_sid = own_account_sid();
    return !own_sid.empty() && EqualSid(owner, own_sid.data());
}

bool has_trusted_owner(HANDLE file) {
    PSID owner = nullptr;
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    return GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                           descriptor.put()) == ERROR_SUCCESS &&
           is_trusted_owner(owner);
}

bool delete_open_file(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace common
