// Streams files into a ZIP archive, deflated, without Zip64 or any extra field.
#pragma once

#include <string>
#include <vector>

#include "common/handle.h"
#include "gui/trace/analysis/zip_archive.h"

namespace trace {

class zip_writer {
public:
    // What every operation throws when it fails.
    struct failure {
        std::wstring text;
    };

    explicit zip_writer(common::Handle archive) : archive_(std::move(archive)) {}

    void add_file(const zip_archive_source& source);

    // Writes the directory and closes the archive.
    void finish();

private:
    struct entry {
        std::string name;
        uint32_t header_offset = 0;
        WORD time = 0;
        WORD date = 0;
        uint32_t crc = 0;
        uint64_t packed_size = 0;
        uint64_t size = 0;

        std::string shared_fields() const;
        std::string local_header() const;
        std::string directory_header() const;
    };

    void deflate_file(HANDLE file, const std::wstring& path, entry& added);
    void append(std::string_view bytes);
    uint32_t position() const;

    common::Handle archive_;
    uint64_t size_ = 0;
    std::vector<entry> entries_;
};

}  // namespace trace
