// An empty settings folder, and ways to look at and meddle with its files.
#pragma once

#include <nlohmann/json.hpp>

#include "common/handle.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/settings/lifecycle.h"
#include "gui/settings/store/settings_folder.h"
#include "tests/unit/support/runtime_fixture.h"
#include "tests/unit/support/temporary_folders.h"

namespace test {

class SettingsTest : public RuntimeTest {
protected:
    SettingsTest() { ensure_settings_folder(); }
    ~SettingsTest() override { settings_release_all(); }

    static void restart() {
        settings_release_all();
        Logger::instance()->clear_lines();
        register_setting_defaults();
    }

    static bool exists(std::string_view name) { return path_exists(settings_file_path(name)); }
    static std::string contents(std::string_view name) { return read_text(settings_file_path(name)); }
    static nlohmann::json document(std::string_view name) { return nlohmann::json::parse(contents(name)); }

    // The stores read it afresh.
    static void put(std::string_view name, const std::string& text) {
        settings_release_all();
        write_text(settings_file_path(name), text);
    }

    // As another program would: others can neither replace nor move it, nor by default read it.
    static common::Handle lock_file(std::string_view name, DWORD sharing = 0) {
        common::Handle file(
            CreateFileW(settings_file_path(name).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(file) << name;
        return file;
    }

private:
    TemporaryDataFolders folders_;
};

}  // namespace test
