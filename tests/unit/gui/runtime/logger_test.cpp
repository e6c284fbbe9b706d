#include "gui/runtime/logger.h"

#include "gui/runtime/error_report.h"
#include "gui/runtime/text.h"
#include "tests/unit/support/runtime_fixture.h"

namespace {

using Log = test::RuntimeTest;
using ErrorBoxes = test::RuntimeTest;

TEST_F(Log, PrintsWideAndNarrowArgumentsAndAnnouncesEachChange) {
    const test::NotificationCounter updates(kLoggerUpdate);
    Logger::print(L"%s, %S, %d%%", L"Zürich", "narrow", 7);
    Logger::print(nullptr);
    Logger::instance()->append_and_notify({});
    EXPECT_EQ(updates.count(), 1);
    EXPECT_TRUE(Logger::instance()->has_new_lines());
    EXPECT_EQ(test::log_text(), "Zürich, narrow, 7%\n");
    EXPECT_FALSE(Logger::instance()->has_new_lines());

    Logger::instance()->clear_lines();
    EXPECT_EQ(updates.count(), 2);
    EXPECT_TRUE(Logger::instance()->has_new_lines());
    EXPECT_EQ(Logger::instance()->copy_log_text(), L"");
}

TEST_F(Log, KeepsTheNewest500NonEmptyLines) {
    Logger::print(L"old");
    std::vector<std::wstring> lines;
    for (int line = 1; line <= 600; ++line) lines.insert(lines.end(), {std::to_wstring(line), L""});
    Logger::instance()->append_and_notify(lines);

    const std::vector<std::string> kept = split_string(test::log_text(), '\n');
    ASSERT_EQ(kept.size(), 500u);
    EXPECT_EQ(kept.front(), "101");
    EXPECT_EQ(kept.back(), "600");
}

TEST_F(Log, FiltersTheApiClientsLevelsByTheSettings) {
    static APILogSettings settings;
    set_api_log_settings_reader([] { return settings; });
    const std::pair<APILogSettings, std::string> cases[] = {
        {{false, false, false}, "2\n4\n"},     {{true, false, false}, "2\n4\n"},    {{false, true, false}, "1\n2\n4\n"},
        {{true, true, false}, "0\n1\n2\n4\n"}, {{false, false, true}, "2\n3\n4\n"},
    };
    for (const auto& [stored, expected] : cases) {
        settings = stored;
        Logger::instance()->clear_lines();
        for (int level = 0; level <= 4; ++level) Logger::instance()->write_log(level, L"%d", level);
        EXPECT_EQ(test::log_text(), expected);
    }
    set_api_log_settings_reader(nullptr);
}

TEST_F(ErrorBoxes, GoToThePresenterFormatted) {
    show_error_box(L"No window: %d", 5);
    DisplayError::DisplayTitle(L"VPN in use", L"by %s", L"Ann");
    const auto boxes = test::error_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title + "|" + boxes[0].text, "Error|No window: 5");
    EXPECT_EQ(boxes[1].title + "|" + boxes[1].text, "VPN in use|by Ann");
}

TEST(ErrorBoxesDeathTest, AFatalBoxEndsTheProcessWithCode1) {
    struct Printer : ErrorPresenter {
        void show_fatal(const std::wstring& title, const std::wstring& text) override {
            std::fputs(wstring_to_utf8(title + L": " + text).c_str(), stderr);
            std::fflush(stderr);
        }
    };
    const auto fail = [] {
        Printer printer;
        set_error_presenter(&printer);
        fatal_error_exit(L"Fatal error", L"code %d", 3);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fail(), testing::ExitedWithCode(1), "Fatal error: code 3");
}

}  // namespace
