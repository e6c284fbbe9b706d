#include "gui/trace/analysis/zip_reader.h"

#include <zlib.h>

#include <algorithm>

#include "common/scope_exit.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/trace/analysis/zip_format.h"

namespace trace {
namespace {

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kDirectoryHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kLongestComment = 65535;

constexpr wchar_t kNoArchive[] = L"It is not a zip archive.";
constexpr wchar_t kDamagedEntry[] = L"An entry is damaged.";

struct zip_error {
    std::wstring text;
};

struct directory {
    std::string headers;
    uint64_t entry_count = 0;
};

struct directory_entry {
    uint64_t method = 0;
    uint64_t crc = 0;
    uint64_t packed_size = 0;
    uint64_t size = 0;
    uint64_t header_offset = 0;
};

uint64_t field16(std::string_view record, size_t offset) {
    return static_cast<uint8_t>(record[offset]) | static_cast<uint8_t>(record[offset + 1]) << 8;
}

uint64_t field32(std::string_view record, size_t offset) {
    return field16(record, offset) | field16(record, offset + 2) << 16;
}

std::string read(const zip_input& archive, uint64_t offset, uint64_t count, const wchar_t* failure) {
    auto bytes = offset + count <= archive.size ? archive.read_at(offset, count) : std::nullopt;
    if (!bytes) throw zip_error{failure};
    return std::move(*bytes);
}

std::string find_end_record(const zip_input& archive) {
    if (archive.size < kEndRecordSize) throw zip_error{kNoArchive};
    const uint64_t length = std::min<uint64_t>(archive.size, kEndRecordSize + kLongestComment);
    const std::string tail = read(archive, archive.size - length, length, L"It could not be read.");
    for (size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
        if (field32(tail, at) == zip::kEndRecordSignature) return tail.substr(at, kEndRecordSize);
    }
    throw zip_error{kNoArchive};
}

directory read_directory(const zip_input& archive, uint64_t limit) {
    const std::string end = find_end_record(archive);
    const uint64_t size = field32(end, 12);
    const uint64_t offset = field32(end, 16);
    if (offset + size > archive.size || size > limit) throw zip_error{L"Its directory is damaged."};
    return {read(archive, offset, size, L"Its directory could not be read."), field16(end, 10)};
}

bool zip_entry_name_matches(std::string_view stored, std::string_view wanted) {
    const size_t folder_end = stored.find_last_of("/\\");
    return stored == wanted || (folder_end != std::string_view::npos && stored.substr(folder_end + 1) == wanted);
}

directory_entry find_entry(const directory& listing, const std::string& name) {
    std::string_view header = listing.headers;
    for (uint64_t index = 0; index < listing.entry_count && header.size() >= kDirectoryHeaderSize; ++index) {
        const size_t name_length = field16(header, 28);
        if (field32(header, 0) != zip::kDirectoryHeaderSignature || kDirectoryHeaderSize + name_length > header.size())
            break;
        if (zip_entry_name_matches(header.substr(kDirectoryHeaderSize, name_length), name)) {
            return {.method = field16(header, 10),
                    .crc = field32(header, 16),
                    .packed_size = field32(header, 20),
                    .size = field32(header, 24),
                    .header_offset = field32(header, 42)};
        }
        const size_t length = kDirectoryHeaderSize + name_length + field16(header, 30) + field16(header, 32);
        header.remove_prefix(std::min(length, header.size()));
    }
    throw zip_error{L"It holds no " + common::to_wide(name) + L"."};
}

std::string read_packed_bytes(const zip_input& archive, const directory_entry& entry) {
    const std::string header = read(archive, entry.header_offset, kLocalHeaderSize, kDamagedEntry);
    if (field32(header, 0) != zip::kLocalHeaderSignature) throw zip_error{kDamagedEntry};
    const uint64_t start = entry.header_offset + kLocalHeaderSize + field16(header, 26) + field16(header, 28);
    return read(archive, start, entry.packed_size, L"An entry could not be read.");
}

std::string inflate_exactly(std::string packed, uint64_t size) {
    std::string text(size, '\0');
    if (text.empty()) return text;
    z_stream stream{.next_in = reinterpret_cast<Bytef*>(packed.data()),
                    .avail_in = static_cast<uInt>(packed.size()),
                    .next_out = reinterpret_cast<Bytef*>(text.data()),
                    .avail_out = static_cast<uInt>(text.size())};
    const common::ScopeExit release([&] { inflateEnd(&stream); });
    if (inflateInit2(&stream, zip::kRawWindowBits) != Z_OK || inflate(&stream, Z_FINISH) != Z_STREAM_END ||
        stream.avail_out != 0) {
        throw zip_error{L"An entry could not be decompressed."};
    }
    return text;
}

std::string read_entry(const zip_input& archive, const std::string& name, uint64_t limit) {
    const directory_entry entry = find_entry(read_directory(archive, limit), name);
    if (std::max(entry.size, entry.packed_size) > limit) throw zip_error{L"Its trace is too large to read."};
    std::string text = read_packed_bytes(archive, entry);
    if (entry.method == zip::kDeflated) {
        text = inflate_exactly(std::move(text), entry.size);
    } else if (entry.method != zip::kStored) {
        throw zip_error{L"An entry is compressed in a way this app does not read."};
    }
    if (crc32_z(0, common::as_bytes(text).data(), text.size()) != entry.crc) throw zip_error{kDamagedEntry};
    return text;
}

}  // namespace

bool zip_read_entry(const zip_input& archive, const std::string& name, std::string& text, std::wstring& error,
                    uint64_t limit) {
    text.clear();
    try {
        text = read_entry(archive, name, limit);
        return true;
    } catch (const zip_error& failure) {
        error = failure.text;
        return false;
    }
}

}  // namespace trace
