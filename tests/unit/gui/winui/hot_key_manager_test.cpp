#include "gui/winui/hot_key_manager.h"

#include "gui/settings/lifecycle.h"
#include "gui/winui/hot_key_names.h"
#include "tests/unit/support/runtime_fixture.h"
#include "tests/unit/support/temporary_folders.h"

namespace test {
namespace {

constexpr int kCtrlAlt = MOD_CONTROL | MOD_ALT;
constexpr int kOwnId = 1;  // the test's own registration, to see whether the manager holds a combination

class HotKeyManagerTest : public RuntimeTest {
protected:
    HotKeyManagerTest() { register_setting_defaults(); }

    ~HotKeyManagerTest() override {
        manager.unregister_all();
        settings_release_all();
    }

    // False while the manager, or anyone else, holds the combination.
    static bool is_free(const HotKey& hot_key) {
        if (!RegisterHotKey(nullptr, kOwnId, hot_key.modifiers, hot_key.key_code)) return false;
        UnregisterHotKey(nullptr, kOwnId);
        return true;
    }

    TemporaryDataFolders folders_;
    HotKeyManager& manager = HotKeyManager::instance();
};

TEST_F(HotKeyManagerTest, AStoredKeyThatAnEarlierActionHasGivesWayToItsDefault) {
    settings_set_hot_key(HotKeyType::Toggle, {'K', kCtrlAlt});
    settings_set_hot_key(HotKeyType::Connect, {'K', kCtrlAlt});
    settings_set_hot_key(HotKeyType::Disconnect, {'C', kCtrlAlt});
    manager.register_all(nullptr);

    for (const HotKey& held : {HotKey{'K', kCtrlAlt}, HotKey{'C', kCtrlAlt}, HotKey{'D', kCtrlAlt}}) {
        EXPECT_FALSE(is_free(held)) << hot_key_text(held);
    }
    manager.unregister_all();
    EXPECT_TRUE(is_free({'K', kCtrlAlt}));
}

TEST_F(HotKeyManagerTest, AChangeThatAnotherActionHasIsRefusedAlsoWhileTheKeysAreOff) {
    const HotKey connect{'Q', kCtrlAlt};
    settings_set_hot_key(HotKeyType::Connect, connect);  // as the preferences of an earlier run left it
    EXPECT_FALSE(manager.set_hot_key(HotKeyType::Toggle, connect));
    EXPECT_EQ(settings_get_hot_key(HotKeyType::Toggle), nullptr);

    const HotKey wanted{VK_F7, MOD_SHIFT};
    EXPECT_TRUE(manager.set_hot_key(HotKeyType::Toggle, wanted));
    EXPECT_EQ(*settings_get_hot_key(HotKeyType::Toggle), wanted);
    EXPECT_TRUE(is_free(wanted));  // stored only: Windows hears of it at the next registration

    manager.register_all(nullptr);
    EXPECT_FALSE(is_free(wanted));
    EXPECT_TRUE(is_free(default_hot_key(HotKeyType::Toggle)));
}

TEST_F(HotKeyManagerTest, AChangeThatWindowsRefusesKeepsTheOldKeyEverywhere) {
    manager.register_all(nullptr);
    const HotKey taken{'T', kCtrlAlt | MOD_SHIFT};
    ASSERT_TRUE(RegisterHotKey(nullptr, kOwnId, taken.modifiers, taken.key_code));

    EXPECT_FALSE(manager.set_hot_key(HotKeyType::Disconnect, taken));
    UnregisterHotKey(nullptr, kOwnId);
    EXPECT_EQ(settings_get_hot_key(HotKeyType::Disconnect), nullptr);
    EXPECT_FALSE(is_free(default_hot_key(HotKeyType::Disconnect)));
}

}  // namespace
}  // namespace test
