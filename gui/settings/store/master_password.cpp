#define _CRT_RAND_S  // has <cstdlib> declare rand_s

#include "gui/settings/store/master_password.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "common/handle.h"
#include "common/text.h"
#include "gui/runtime/bytes.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/settings/store/file_access.h"
#include "gui/settings/store/settings_folder.h"

#include <wincrypt.h>

namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";
constexpr size_t kPasswordLength = 16;

std::mutex cache_mutex;
std::string cached_password;  // empty until known

// What one attempt to obtain the password came to.
struct Outcome {
    enum Kind {
        Obtained,
        Missing,
        Unusable,     // the file will never yield a password
        Unavailable,  // it may, another time; replacing it now would lose every encrypted file
    };

    Kind kind = Missing;
    std::string password;
    DWORD error = ERROR_SUCCESS;
};

[[noreturn]] void exit_without_password(DWORD error) {
    fatal_error_exit(kInitializationErrorTitle, L"LUMREL cannot initialize master password: %d\n\nCode V34A4E", error);
}

Outcome logged_failure(Outcome::Kind kind, const wchar_t* format) {
    const DWORD error = GetLastError();
    Logger::print(format, error);
    return {.kind = kind, .error = error};
}

DATA_BLOB blob_of(std::span<const uint8_t> bytes) {
    return {static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(bytes.data())};
}

Outcome unprotect(const Bytes& contents) {
    DATA_BLOB input = blob_of(contents);
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output)) {
        return logged_failure(Outcome::Unusable, L"Failed to unprotect the master password: error code %d");
    }
    const common::LocalMemory<BYTE*> memory(output.pbData);
    const std::string_view text = common::as_text({output.pbData, output.cbData});
    const std::string password(text.substr(0, text.find('\0')));
    SecureZeroMemory(output.pbData, output.cbData);
    return {.kind = password.empty() ? Outcome::Unusable : Outcome::Obtained, .password = password};
}

Outcome read_master_password(const std::wstring& path) {
    constexpr wchar_t kReadFailed[] = L"Failed to read the master password file: error code %d";
    const common::Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file && is_not_found(GetLastError())) return {.kind = Outcome::Missing};
    if (!file) return logged_failure(Outcome::Unavailable, L"Failed to open the master password file: error code %d");

    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return logged_failure(Outcome::Unavailable, kReadFailed);
    if (size.QuadPart == 0 || size.HighPart != 0) {
        Logger::print(L"The master password file is empty or has an unusable size: %lld bytes", size.QuadPart);
        return {.kind = Outcome::Unusable};
    }

    Bytes contents(size.LowPart);
    DWORD count = 0;
    if (!ReadFile(file.get(), contents.data(), size.LowPart, &count, nullptr)) {
        return logged_failure(Outcome::Unavailable, kReadFailed);
    }
    if (count != size.LowPart) {
        Logger::print(L"The master password file is short: %u of %u bytes read", count, size.LowPart);
        return {.kind = Outcome::Unavailable, .error = ERROR_HANDLE_EOF};
    }
    return unprotect(contents);
}

Outcome move_aside_master_password(const std::wstring& path) {
    const std::wstring new_name = path + kUnreadableSuffix;
    Logger::print(
        L"The master password file cannot be read: moving it to %s and creating a new one. The stored credentials and "
        L"the cached configuration cannot be decrypted any more; the account is entered again and the configuration "
        L"is fetched again.",
        new_name.c_str());
    if (move_file(path, new_name)) return {.kind = Outcome::Missing};
    return logged_failure(Outcome::Unavailable, L"Failed to move the master password file aside: error code %d");
}

Outcome create_master_password(const std::wstring& path) {
    ensure_settings_folder();
    const std::string password = make_random_password(kPasswordLength);
    DATA_BLOB input = blob_of(common::as_bytes(password));
    DATA_BLOB output{};
    if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output))
        exit_without_password(GetLastError());
    const common::LocalMemory<BYTE*> memory(output.pbData);

    const std::wstring folder = get_app_data_folder();
    TemporaryFile file(folder);
    if (!file.exists()) {
        fatal_error_exit(kInitializationErrorTitle,
                         L"LUMREL cannot initialize. Not allowed to generate files in folder %s: %d\n\nCode V34A4D",
                         folder.c_str(), GetLastError());
    }
    // When a second start of the program was quicker, its file stays and the next attempt reads it.
    if (!file.write({output.pbData, output.cbData}) || !file.move_to_new(path)) {
        return {.kind = Outcome::Unavailable, .error = GetLastError()};
    }
    return {.kind = Outcome::Obtained, .password = password};
}

std::string obtain_master_password() {
    const std::wstring path = settings_file_path(kMasterPasswordFile);
    Outcome outcome;
    const bool obtained = retry_briefly([&] {
        outcome = read_master_password(path);
        if (outcome.kind == Outcome::Unusable) outcome = move_aside_master_password(path);
        if (outcome.kind == Outcome::Missing) outcome = create_master_password(path);
        return outcome.kind == Outcome::Obtained;
    });
    if (!obtained) exit_without_password(outcome.error);
    return outcome.password;
}

}  // namespace

std::string get_master_password() {
    const std::lock_guard lock(cache_mutex);
    if (cached_password.empty()) cached_password = obtain_master_password();
    return cached_password;
}

void forget_master_password() {
    const std::lock_guard lock(cache_mutex);
    SecureZeroMemory(cached_password.data(), cached_password.size());
    cached_password.clear();
}

std::string make_random_password(size_t length) {
    std::string password;
    while (password.size() < length) {
        unsigned number = 0;
        if (const errno_t error = rand_s(&number)) exit_without_password(error);
        password += kAlphabet[number % kAlphabet.size()];
    }
    return password;
}
