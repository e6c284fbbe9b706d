#include "gui/settings/store/file_access.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/text.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/shared_file.h"
#include "gui/runtime/text.h"

namespace {

constexpr int kAttempts = 5;
constexpr std::chrono::milliseconds kRetryPause(250);

// GetTempFileNameW names a file "<prefix><one to four hexadecimal digits>.tmp", with three characters of the prefix.
constexpr wchar_t kTemporaryPrefix[] = L"lum";
constexpr std::wstring_view kTemporaryExtension = L".tmp";
constexpr size_t kMaxUniqueDigits = 4;

// The system writes these digits in ASCII; std::iswxdigit would also take full-width ones, which it never makes.
bool is_ascii_hex_digit(wchar_t unit) {
    return (unit >= L'0' && unit <= L'9') || (unit >= L'a' && unit <= L'f') || (unit >= L'A' && unit <= L'F');
}

}  // namespace

bool retry_briefly(const std::function<bool()>& attempt) {
    for (int attempts_left = kAttempts; !attempt();) {
        if (--attempts_left == 0) return false;
        std::this_thread::sleep_for(kRetryPause);
    }
    return true;
}

TemporaryFile::TemporaryFile(const std::wstring& folder) {
    wchar_t path[MAX_PATH];
    if (!folder.empty() && GetTempFileNameW(folder.c_str(), kTemporaryPrefix, 0, path) != 0) path_ = path;
}

TemporaryFile::~TemporaryFile() {
    if (exists()) delete_file(path_);
}

bool TemporaryFile::write(std::span<const uint8_t> bytes) {
    const common::Handle file = open_file_shared(path_, GENERIC_WRITE, CREATE_ALWAYS);
    return file && common::write_all(file.get(), common::as_text(bytes)) && FlushFileBuffers(file.get());
}

bool TemporaryFile::move(const std::wstring& target, DWORD flags) {
    if (!MoveFileExW(path_.c_str(), target.c_str(), flags | MOVEFILE_WRITE_THROUGH)) return false;
    path_.clear();
    return true;
}

bool is_temporary_file_name(std::wstring_view name) {
    const std::wstring lower = to_lower_wide(std::wstring(name));
    const std::wstring_view prefix = kTemporaryPrefix;
    if (!lower.starts_with(prefix) || !lower.ends_with(kTemporaryExtension)) return false;
    const size_t digit_count = lower.size() - prefix.size() - kTemporaryExtension.size();
    const std::wstring_view digits = std::wstring_view(lower).substr(prefix.size(), digit_count);
    return !digits.empty() && digits.size() <= kMaxUniqueDigits && std::ranges::all_of(digits, is_ascii_hex_digit);
}

bool write_file_atomically(std::span<const uint8_t> bytes, const std::wstring& path) {
    const size_t separator = path.rfind(L'\\');
    if (separator == std::wstring::npos) return false;
    TemporaryFile file(path.substr(0, separator));
    return file.exists() && file.write(bytes) && file.move_over(path);
}
