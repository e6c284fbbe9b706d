#include "tests/unit/support/temporary_folders.h"

#include <gtest/gtest.h>

#include "common/file.h"
#include "common/text.h"
#include "gui/runtime/file_io.h"
#include "gui/runtime/folders.h"

namespace test {
namespace {

std::wstring place_of_real_data() {
    return get_app_data_folder() + L".during-tests";
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    const std::wstring parent = get_user_temp_folder();
    path_ = path_in(parent, create_temp_file(parent, L"test"));
    if (!delete_file(path_) || !create_directory_tree(path_)) throw std::runtime_error("No temporary folder");
}

TemporaryFolder::~TemporaryFolder() {
    delete_folder_tree(path_);
}

TemporaryDataFolders::TemporaryDataFolders() : real_temp_folder_(get_user_temp_folder()) {
    if (path_exists(get_app_data_folder()) && !MoveFileW(get_app_data_folder().c_str(), place_of_real_data().c_str())) {
        throw std::runtime_error("The application data cannot be moved aside");
    }
    SetEnvironmentVariableW(L"TMP", temp_folder_.path().c_str());
}

TemporaryDataFolders::~TemporaryDataFolders() {
    SetEnvironmentVariableW(L"TMP", real_temp_folder_.c_str());
    delete_folder_tree(get_app_data_folder());
    MoveFileW(place_of_real_data().c_str(), get_app_data_folder().c_str());
}

std::string read_text(const std::wstring& path) {
    return common::read_file(path).value_or("");
}

void write_text(const std::wstring& path, const std::string& text) {
    EXPECT_TRUE(write_bytes_to_file(common::as_bytes(text), path)) << "error " << GetLastError();
}

void append_text(const std::wstring& path, const std::string& text) {
    EXPECT_TRUE(append_bytes_to_file(common::as_bytes(text), path)) << "error " << GetLastError();
}

}  // namespace test
