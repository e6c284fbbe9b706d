#include "gui/trace/probes/log_file.h"

#include <algorithm>

#include "common/file.h"

namespace trace {
namespace {

common::Handle open_shared(const std::wstring& path, DWORD access) {
    return common::Handle(CreateFileW(path.c_str(), access, common::kShareEverything, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::optional<file_identity> identity_of(const common::Handle& file) {
    BY_HANDLE_FILE_INFORMATION facts;
    if (!file || !GetFileInformationByHandle(file.get(), &facts)) return std::nullopt;
    return file_identity{facts.dwVolumeSerialNumber, facts.nFileIndexHigh, facts.nFileIndexLow};
}

}  // namespace

std::optional<file_identity> identity_of(const std::wstring& path) {
    return identity_of(open_shared(path, FILE_READ_ATTRIBUTES));
}

bool log_file::open(const std::wstring& path) {
    handle_ = open_shared(path, GENERIC_READ);
    jump_to(0);
    return is_open();
}

std::optional<file_identity> log_file::identity() const {
    return identity_of(handle_);
}

std::optional<uint64_t> log_file::size() const {
    return common::file_size(handle_.get());
}

void log_file::jump_to(uint64_t offset) {
    offset_ = offset;
    lines_.restart(offset > 0);
}

void log_file::read_lines(uint64_t end, const line_handler& handle) {
    constexpr uint64_t kChunkSize = 1 << 20;
    while (offset_ < end) {
        const auto chunk = common::read_at(handle_.get(), offset_, std::min(end - offset_, kChunkSize));
        if (!chunk) return;
        lines_.feed(*chunk, [&](std::string_view line, size_t line_end) { handle(line, offset_ + line_end); });
        offset_ += chunk->size();
    }
}

}  // namespace trace
