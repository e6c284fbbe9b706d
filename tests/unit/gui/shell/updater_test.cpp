#include "gui/shell/application/updater.h"

#include <atomic>

#include "common/file.h"
#include "gui/runtime/folders.h"
#include "tests/unit/support/runtime_fixture.h"

namespace {

constexpr wchar_t kRecord[] = L"C:\\winsparkle.txt";
constexpr char kFeed[] = "https://updates.example/feed";
constexpr char kKey[] = "-----BEGIN PUBLIC KEY-----";

class UpdaterTest : public test::RuntimeTest {
protected:
    void SetUp() override { ASSERT_TRUE(load_updater()); }

    // The calls that the library receives in one run of the program. When it asks the program to close for an
    // update, the run ends as the message loop would: once the quit has returned.
    std::string run(const UpdateSource& source, bool user_checks, bool installs = false) {
        delete_file(kRecord);
        start_updater(source, [this] {
            quit_thread = GetCurrentThreadId();
            ++quits;
        });
        if (user_checks) check_update_with_ui();
        if (installs) {
            EXPECT_TRUE(test::eventually([] { return record().ends_with("shutdown request returned\n"); }));
        }
        stop_updater();
        return record();
    }

    static std::string record() { return common::read_file(kRecord).value_or(""); }

    std::atomic<int> quits = 0;
    std::atomic<DWORD> quit_thread = 0;
};

// The thread that the library named in its record, which the record then leaves out.
DWORD take_thread(std::string& record, std::string_view line) {
    const size_t at = record.find(line);
    if (at == record.npos) return 0;
    const size_t end = record.find('\n', at);
    const std::string number = record.substr(at + line.size(), end - at - line.size());
    record.erase(at + line.size() - 1, end - at - line.size() + 1);
    return static_cast<DWORD>(std::stoul(number));
}

TEST_F(UpdaterTest, FetchesNothingWithoutAFeedAndAValidKey) {
    EXPECT_EQ(run({"", kKey}, true), "");
    EXPECT_EQ(run({kFeed, ""}, true), "");
    EXPECT_EQ(run({kFeed, "not a key"}, true), "set_dsa_pub_pem\n");
}

TEST_F(UpdaterTest, IsCleanedUpUnlessItEndedTheProgramItself) {
    const std::string start =
        "set_dsa_pub_pem\nset_appcast_url https://updates.example/feed\nset_automatic_check_for_updates 1\ninit\n";
    EXPECT_EQ(run({kFeed, kKey}, false), start + "cleanup\n");
    std::string installing = run({kFeed, kKey}, true, true);
    take_thread(installing, "shutdown request from thread ");
    EXPECT_EQ(installing, start +
                              "check_update_with_ui\ninstaller started\nshutdown request from thread\n"
                              "shutdown request returned\n");
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdaterTest, QuitsOnTheProgramsOwnThreadsWhileTheUpdaterWaits) {
    std::string installing = run({kFeed, kKey}, true, true);
    const DWORD updater_thread = take_thread(installing, "shutdown request from thread ");
    ASSERT_NE(updater_thread, 0u) << installing;
    EXPECT_NE(quit_thread, updater_thread);
    EXPECT_NE(quit_thread, GetCurrentThreadId());
}

}  // namespace
