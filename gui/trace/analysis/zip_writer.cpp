#include "gui/trace/analysis/zip_writer.h"

#include <zlib.h>

#include "common/file.h"
#include "common/format_wide.h"
#include "common/scope_exit.h"
#include "gui/trace/analysis/zip_format.h"

namespace trace {
namespace {

constexpr uint16_t kVersion = 20;
constexpr uint16_t kUtf8Names = 0x0800;
constexpr int kMemoryLevel = 8;
constexpr DWORD kBufferSize = 256 * 1024;

std::string field16(uint64_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

std::string field32(uint64_t value) {
    return field16(value) + field16(value >> 16);
}

[[noreturn]] void fail_to_write(DWORD code = GetLastError()) {
    throw zip_writer::failure{common::format_wide(L"Could not write the archive (error %lu).", code)};
}

}  // namespace

// From "version needed" to "extra-field length", the same in both headers.
std::string zip_writer::entry::shared_fields() const {
    return field16(kVersion) + field16(kUtf8Names) + field16(zip::kDeflated) + field16(time) + field16(date) +
           field32(crc) + field32(packed_size) + field32(size) + field16(name.size()) + field16(0);
}

std::string zip_writer::entry::local_header() const {
    return field32(zip::kLocalHeaderSignature) + shared_fields() + name;
}

std::string zip_writer::entry::directory_header() const {
    const std::string comment_disk_and_attributes(10, '\0');
    return field32(zip::kDirectoryHeaderSignature) + field16(kVersion) + shared_fields() + comment_disk_and_attributes +
           field32(header_offset) + name;
}

void zip_writer::add_file(const zip_archive_source& source) {
    const common::Handle file(CreateFileW(source.path.c_str(), GENERIC_READ, common::kShareEverything, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        throw failure{common::format_wide(L"Could not read %s (error %lu).", source.path.c_str(), GetLastError())};

    entry added{source.entry_name, position()};
    FILETIME written, local;
    if (GetFileTime(file.get(), nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local)) {
        FileTimeToDosDateTime(&local, &added.date, &added.time);
    }
    append(added.local_header());
    deflate_file(file.get(), source.path, added);
    if (added.size > UINT32_MAX || added.packed_size > UINT32_MAX)
        throw failure{source.path + L" is too large for the archive."};

    // Only now are the header's checksum and sizes known.
    const HANDLE archive = archive_.get();
    if (!common::seek(archive, added.header_offset) || !common::write_all(archive, added.local_header()) ||
        !common::seek(archive, size_)) {
        fail_to_write();
    }
    entries_.push_back(std::move(added));
}

void zip_writer::finish() {
    const uint32_t directory_offset = position();
    for (const entry& listed : entries_) append(listed.directory_header());
    const std::string disk_numbers(4, '\0');
    const std::string entry_counts = field16(entries_.size()) + field16(entries_.size());
    const std::string comment_length = field16(0);
    append(field32(zip::kEndRecordSignature) + disk_numbers + entry_counts + field32(size_ - directory_offset) +
           field32(directory_offset) + comment_length);
    if (!CloseHandle(archive_.release())) fail_to_write();
}

void zip_writer::deflate_file(HANDLE file, const std::wstring& path, entry& added) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, zip::kRawWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        fail_to_write(ERROR_NOT_ENOUGH_MEMORY);
    }
    const common::ScopeExit release([&] { deflateEnd(&stream); });
    std::vector<Bytef> input(kBufferSize);
    std::string output(kBufferSize, '\0');
    const uint64_t start = size_;

    for (int state = Z_OK; state != Z_STREAM_END;) {
        DWORD count = 0;
        if (!ReadFile(file, input.data(), kBufferSize, &count, nullptr))
            throw failure{L"Could not read " + path + L"."};
        added.crc = crc32(added.crc, input.data(), count);
        added.size += count;
        stream.next_in = input.data();
        stream.avail_in = count;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = kBufferSize;
            state = deflate(&stream, count == 0 ? Z_FINISH : Z_NO_FLUSH);
            if (state == Z_STREAM_ERROR) fail_to_write(ERROR_INVALID_DATA);
            append({output.data(), kBufferSize - stream.avail_out});
        } while (stream.avail_out == 0);
    }
    added.packed_size = size_ - start;
}

void zip_writer::append(std::string_view bytes) {
    if (!common::write_all(archive_.get(), bytes)) fail_to_write();
    size_ += bytes.size();
}

uint32_t zip_writer::position() const {
    if (size_ > UINT32_MAX) fail_to_write(ERROR_FILE_TOO_LARGE);
    return static_cast<uint32_t>(size_);
}

}  // namespace trace
