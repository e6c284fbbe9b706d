#include "gui/trace/analysis/zip_archive.h"

#include "common/file.h"
#include "common/format_wide.h"
#include "common/handle.h"
#include "gui/trace/analysis/zip_reader.h"
#include "gui/trace/analysis/zip_writer.h"

namespace trace {

bool zip_archive_write(const std::wstring& archive_path, const std::vector<zip_archive_source>& sources,
                       std::wstring& error) {
    common::Handle archive(CreateFileW(archive_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!archive) {
        error = common::format_wide(L"Could not create %s (error %lu).", archive_path.c_str(), GetLastError());
        return false;
    }
    try {
        zip_writer writer(std::move(archive));
        for (const zip_archive_source& source : sources) writer.add_file(source);
        writer.finish();
        return true;
    } catch (const zip_writer::failure& failure) {
        error = failure.text;
        DeleteFileW(archive_path.c_str());
        return false;
    }
}

bool zip_archive_read_entry(const std::wstring& archive_path, const std::string& entry_name, std::string& text,
                            std::wstring& error, uint64_t limit) {
    text.clear();
    const common::Handle archive(CreateFileW(archive_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!archive) {
        error = common::format_wide(L"It could not be opened (error %lu).", GetLastError());
        return false;
    }
    const zip_input input{common::file_size(archive.get()).value_or(0),
                          [&](uint64_t offset, size_t count) { return common::read_at(archive.get(), offset, count); }};
    return zip_read_entry(input, entry_name, text, error, limit);
}

}  // namespace trace
