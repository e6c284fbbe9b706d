#include "gui/shell/application/updater.h"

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

    // The calls that the library receives in one run of the program.
    std::string run(const UpdateSource& source, bool user_checks) {
        delete_file(kRecord);
        start_updater(source, [this] { ++quits; });
        if (user_checks) check_update_with_ui();
        stop_updater();
        return common::read_file(kRecord).value_or("");
    }

    int quits = 0;
};

TEST_F(UpdaterTest, FetchesNothingWithoutAFeedAndAValidKey) {
    EXPECT_EQ(run({"", kKey}, true), "");
    EXPECT_EQ(run({kFeed, ""}, true), "");
    EXPECT_EQ(run({kFeed, "not a key"}, true), "set_dsa_pub_pem\n");
}

TEST_F(UpdaterTest, IsCleanedUpUnlessItEndedTheProgramItself) {
    const std::string start =
        "set_dsa_pub_pem\nset_appcast_url https://updates.example/feed\nset_automatic_check_for_updates 1\ninit\n";
    EXPECT_EQ(run({kFeed, kKey}, false), start + "cleanup\n");
    EXPECT_EQ(run({kFeed, kKey}, true), start + "check_update_with_ui\n");
    EXPECT_EQ(quits, 1);
}

}  // namespace
