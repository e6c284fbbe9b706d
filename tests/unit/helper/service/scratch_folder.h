// An empty folder for the running test.
#pragma once

#include <gtest/gtest.h>

#include "helper/service/library/files.h"
#include "helper/service/library/paths.h"

inline std::string make_scratch_folder() {
    const std::string folder =
        *lumrel::get_temp_path() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryW(lumrel::windows_path(folder).c_str(), nullptr);
    return folder;
}

inline std::string make_file(const std::string& path, std::string_view text) {
    EXPECT_TRUE(lumrel::lumrel_write_file(path, text, lumrel::file_readers::all_users));
    return path;
}

// Wine has one user, so this stands in for a client that Windows denies some kinds of access.
inline lumrel::user_rights rights_without(DWORD denied) {
    return [denied](const lumrel::file_request& request) {
        if (!(request.access & denied)) return lumrel::lumrel_open(request);
        SetLastError(ERROR_ACCESS_DENIED);
        return common::Handle();
    };
}
