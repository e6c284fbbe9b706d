#include "gui/settings/store/file_access.h"

#include <chrono>
#include <thread>

#include "common/text.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/shared_file.h"

namespace {

constexpr int kAttempts = 5;
constexpr std::chrono::milliseconds kRetryPause(250);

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
    if (!folder.empty() && GetTempFileNameW(folder.c_str(), L"lumrel", 0, path) != 0) path_ = path;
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

bool write_file_atomically(std::span<const uint8_t> bytes, const std::wstring& path) {
    const size_t separator = path.rfind(L'\\');
    if (separator == std::wstring::npos) return false;
    TemporaryFile file(path.substr(0, separator));
    return file.exists() && file.write(bytes) && file.move_over(path);
}
