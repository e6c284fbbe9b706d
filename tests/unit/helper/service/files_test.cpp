#include "helper/service/library/files.h"

#include "helper/service/library/log.h"
#include "helper/service/library/log_file.h"
#include "ipc/access_entry.h"
#include "ipc/helper_pipe.h"
#include "tests/unit/helper/service/scratch_folder.h"

using namespace lumrel;

TEST(Paths, AreMadeFullWithForwardSlashes) {
    EXPECT_EQ(path_resolve(R"(C:\windows\system32\..\)"), "C:/windows");
    EXPECT_EQ(path_resolve("C:/no such folder"), std::nullopt);
    EXPECT_EQ(path_full("C:/\xff"), std::nullopt);
    EXPECT_TRUE(lies_in_folder("c:\\ÄPP\\x.exe", "C:/äpp"));
    EXPECT_FALSE(lies_in_folder("C:/app2/x.exe", "C:/app"));
    EXPECT_FALSE(lies_in_folder("x.exe", ""));
}

TEST(Files, RenamingReplacesTheTargetOrLeavesItAlone) {
    const std::string folder = make_scratch_folder();
    const std::string target = make_file(folder + "/target", "old");
    EXPECT_FALSE(lumrel_rename(folder + "/missing", target));
    EXPECT_EQ(lumrel_read_file(target), "old");
    EXPECT_TRUE(lumrel_rename(make_file(folder + "/source", "new"), target));
    EXPECT_EQ(lumrel_read_file(target), "new");

    SetFileAttributesW(windows_path(target).c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(lumrel_unlink(target));
    EXPECT_FALSE(lumrel_access(target));
}

TEST(Files, APlantedLinkLeadsNowhere) {
    const std::string folder = make_scratch_folder();
    const std::string victim = make_file(folder + "/victim", "precious");
    const std::string link = folder + "/OldDNS";
    ASSERT_TRUE(CreateHardLinkW(windows_path(link).c_str(), windows_path(victim).c_str(), nullptr));

    EXPECT_EQ(read_saved_state(link), std::nullopt);
    // The link's name alone goes, and a file of the service's own takes it.
    EXPECT_TRUE(lumrel_write_file(link, "overwritten", file_readers::all_users));
    EXPECT_EQ(read_saved_state(link), "overwritten");
    EXPECT_EQ(read_saved_state(victim), "precious");
    EXPECT_TRUE(lumrel_unlink(link));
    EXPECT_EQ(read_saved_state(victim), "precious");
}

// A record is rewritten next to itself and moved into place: links at both names are passed over, and a rewrite
// that fails leaves the record as it was rather than gone or half-written.
TEST(Files, ReplacingIsWholeOrNotAtAllAndFollowsNoLink) {
    const std::string folder = make_scratch_folder();
    const std::string victim = make_file(folder + "/victim", "precious");
    const std::string record = folder + "/network.restore";
    const std::string draft = record + ".tmp";
    ASSERT_TRUE(CreateHardLinkW(windows_path(record).c_str(), windows_path(victim).c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkW(windows_path(draft).c_str(), windows_path(victim).c_str(), nullptr));

    EXPECT_TRUE(lumrel_replace_file(record, "first", file_readers::all_users));
    EXPECT_EQ(read_saved_state(record), "first");
    EXPECT_EQ(read_saved_state(victim), "precious");
    EXPECT_FALSE(lumrel_access(draft));

    // The draft's name taken by a folder that cannot go: the rewrite fails, and the record keeps what it held.
    ASSERT_TRUE(CreateDirectoryW(windows_path(draft).c_str(), nullptr));
    make_file(draft + "/inside", "");
    EXPECT_FALSE(lumrel_replace_file(record, "second", file_readers::all_users));
    EXPECT_EQ(read_saved_state(record), "first");
}

TEST(Files, SavedStateCountsOnlyFromTheServiceOrAdministrators) {
    EXPECT_TRUE(is_trusted_owner(ipc::current_user_sid().data()));
    EXPECT_TRUE(is_trusted_owner(ipc::well_known_sid(WinBuiltinAdministratorsSid).data()));
    EXPECT_FALSE(is_trusted_owner(ipc::well_known_sid(WinBuiltinUsersSid).data()));
    EXPECT_FALSE(is_trusted_owner(nullptr));
}

TEST(LogFile, IsOpenedWithTheCallersRights) {
    const std::string path = make_file(make_scratch_folder() + "/helper.log", "earlier\n");
    lumrel_set_log_level(1);
    EXPECT_FALSE(lumrel_set_log_file(path, log_opening::truncate, rights_without(GENERIC_WRITE)));
    EXPECT_FALSE(lumrel_set_log_file(path, log_opening::truncate, rights_of_token({})));

    ASSERT_TRUE(lumrel_set_log_file(path, log_opening::append, lumrel_open));
    lumrel_log(kOrdinary, "later");
    EXPECT_EQ(lumrel_read_file(path), "earlier\nlater\n");
    ASSERT_TRUE(lumrel_set_log_file(path, log_opening::truncate, lumrel_open));
    lumrel_close_log_file();
    lumrel_log(kOrdinary, "too late");
    EXPECT_EQ(lumrel_read_file(path), "");
    lumrel_set_log_level(0);
}
