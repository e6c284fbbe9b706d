#include "gui/connection/file/staged_files.h"

#include <algorithm>

#include "common/text.h"
#include "common/win32.h"
#include "gui/connection/config_folder.h"
#include "gui/runtime/file_io.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"

StagedFiles::StagedFiles(const ConnectionFile& file)
    : path_(config_folder_path(file.name + ".conf")),
      secrets_folder_(file.secrets.empty() ? L"" : config_folder_path(file.name)),
      written_(write(file)) {
    if (!written_) Logger::print(L"Cannot write %s or its secrets: error %lu", path_.c_str(), GetLastError());
}

StagedFiles::~StagedFiles() {
    delete_file(path_);
    if (!secrets_folder_.empty()) delete_folder_tree(secrets_folder_);
}

bool StagedFiles::write(const ConnectionFile& file) const {
    const auto write_secret = [this](const std::shared_ptr<Secret>& secret) {
        return create_directory_tree(secrets_folder_) &&
               write_bytes_to_file(secret->data, path_in(secrets_folder_, secret->name));
    };
    return write_bytes_to_file(common::as_bytes(file.text), path_) && std::ranges::all_of(file.secrets, write_secret);
}
