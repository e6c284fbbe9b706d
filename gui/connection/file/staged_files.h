// A connection's file and secrets on disk. They hold keys, so they stay only while the helper needs them.
#pragma once

#include <string>

#include "gui/connection/file/connection_file.h"

class StagedFiles {
public:
    explicit StagedFiles(const ConnectionFile& file);
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    bool written() const { return written_; }  // a failure has been logged
    const std::wstring& path() const { return path_; }

private:
    bool write(const ConnectionFile& file) const;

    const std::wstring path_;
    const std::wstring secrets_folder_;  // empty without secrets
    const bool written_;
};
