#include "common/win32.h"
#include "gui/runtime/file_io.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "tests/unit/support/runtime_fixture.h"
#include "tests/unit/support/temporary_folders.h"

using test::read_text;
using test::write_text;

namespace {

class Files : public test::RuntimeTest {
protected:
    test::TemporaryDataFolders data_folders_;
    test::TemporaryFolder folder_;
};

TEST_F(Files, AreReplacedAppendedToAndReadWhole) {
    const std::wstring path = folder_.file(L"ü.txt");
    EXPECT_EQ(read_file_bytes(path), std::nullopt);
    EXPECT_TRUE(append_text_to_file(L"a long start", path));
    EXPECT_TRUE(write_text_to_file(L"ä", path));
    EXPECT_TRUE(append_text_to_file(L"\n", path));
    EXPECT_EQ(read_file_bytes(path), (Bytes{0xC3, 0xA4, '\n'}));
    EXPECT_TRUE(write_bytes_to_file({}, path));
    EXPECT_EQ(read_file_bytes(path), Bytes{});
    EXPECT_FALSE(write_text_to_file(L"a", folder_.file(L"missing\\file")));
}

TEST_F(Files, TheDataFoldersLieBelowTheBrand) {
    EXPECT_TRUE(get_app_data_folder().ends_with(L"\\Roaming\\lumrel\\Morvane"));
    EXPECT_EQ(get_config_folder(), get_user_temp_folder() + L"lumrel\\Morvane\\config");
    EXPECT_FALSE(path_exists(get_config_folder()));
    EXPECT_TRUE(path_exists(get_exe_folder() + L"gui_runtime_tests.exe"));
}

TEST_F(Files, AFileInThePlaceOfTheLogsFolderIsReplaced) {
    const std::wstring logs = get_app_data_folder() + L"\\logs";
    ASSERT_TRUE(create_directory_tree(get_app_data_folder()));
    write_text(logs, "in the way");
    EXPECT_FALSE(create_directory_tree(logs));

    EXPECT_EQ(get_logs_folder(), logs);
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(create_directory_tree(logs));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SUCCESS});
}

TEST_F(Files, TreesAreDeletedButNeverThroughAnEmptyPathOrAWildcard) {
    ASSERT_TRUE(create_directory_tree(folder_.file(L"a\\b")));
    write_text(folder_.file(L"a\\b\\file"), "text");
    EXPECT_FALSE(delete_folder_tree(folder_.file(L"*")));
    EXPECT_TRUE(delete_folder_tree(folder_.file(L"a")));
    EXPECT_FALSE(path_exists(folder_.file(L"a")));
    EXPECT_FALSE(delete_folder_tree(folder_.file(L"a")));

    const std::wstring unknown = path_in(L"", L"logs");
    EXPECT_EQ(unknown, L"");
    EXPECT_FALSE(path_exists(unknown) || create_directory_tree(unknown) || delete_folder_tree(unknown) ||
                 delete_file(unknown) || write_text_to_file(L"a", unknown));
    EXPECT_EQ(create_temp_file(unknown, L"json"), L"");
}

TEST_F(Files, TemporaryFilesGetNewNamesWithTheExtension) {
    const std::wstring first = create_temp_file(folder_.path(), L"json");
    const std::wstring second = create_temp_file(folder_.path(), L"json");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.substr(first.find(L'.')), L".json");
    EXPECT_EQ(read_file_bytes(folder_.file(first)), Bytes{});
    EXPECT_EQ(create_temp_file(folder_.path(), L"").find(L'.'), std::wstring::npos);
    EXPECT_EQ(create_temp_file(folder_.file(L"missing"), L"json"), L"");

    write_text(folder_.file(first), "moved");
    EXPECT_TRUE(move_file(folder_.file(first), folder_.file(second)));
    EXPECT_EQ(read_text(folder_.file(second)), "moved");
}

TEST_F(Files, TheLogFileHoldsEveryLineOfThisRunOnly) {
    const std::wstring path = get_logs_folder() + L"\\lumrel.log";
    write_text(path, "the previous run\r\n");

    Logger logger;
    logger.append_and_notify({L"Zürich", L""});
    logger.append_and_notify({L"second"});
    EXPECT_EQ(read_text(path), wstring_to_utf8(logger.copy_log_text()));
    EXPECT_EQ(split_string(read_text(path), '\n').at(0).substr(23), " Zürich\r");

    logger.disable_file_logging();
    logger.append_and_notify({L"in memory only"});
    logger.enable_file_logging();
    logger.append_and_notify(std::vector<std::wstring>(600, L"many"));
    EXPECT_EQ(split_string(read_text(path), '\n').size(), 602u);
}

}  // namespace
