// Opens a file so that others can still read, write, rename and delete it.
#pragma once

#include <string>

#include "common/file.h"
#include "common/handle.h"

inline common::Handle open_file_shared(const std::wstring& path, DWORD access, DWORD disposition) {
    return common::Handle(CreateFileW(path.c_str(), access, common::kShareEverything, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}
