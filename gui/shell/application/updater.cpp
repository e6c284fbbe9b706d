#include "gui/shell/application/updater.h"

#include <atomic>

#include "common/handle.h"
#include "common/program_path.h"
#include "gui/runtime/dispatch_group.h"
#include "gui/runtime/logger.h"

namespace {

struct WinSparkle {
    void (*init)();
    void (*cleanup)();
    void (*check_update_with_ui)();
    void (*set_appcast_url)(const char* url);
    int (*set_dsa_pub_pem)(const char* pem);
    void (*set_automatic_check_for_updates)(int on);
    void (*set_can_shutdown_callback)(int (*callback)());
    void (*set_shutdown_request_callback)(void (*callback)());
};

WinSparkle sparkle;
std::function<void()> quit_for_update;
std::atomic<bool> running = false;
std::atomic<bool> update_shutdown_requested = false;

int can_shutdown_for_update() noexcept {
    return TRUE;
}

// The updater asks on a thread of its own, once it has started the installer. The quit runs where the program's own
// work runs, with the stack and crash handling of the program's threads; the updater's thread only waits for it.
void shutdown_for_update() noexcept {
    update_shutdown_requested = true;
    const auto quitting = make_dispatch_group();
    quitting->dispatch_async(get_global_queue(), quit_for_update);
    quitting->wait();
}

}  // namespace

bool load_updater() {
    using common::load_function;
    const HMODULE library = LoadLibraryW(common::sibling_path(L"WinSparkle.dll").c_str());
    return library && load_function(library, "win_sparkle_init", sparkle.init) &&
           load_function(library, "win_sparkle_cleanup", sparkle.cleanup) &&
           load_function(library, "win_sparkle_check_update_with_ui", sparkle.check_update_with_ui) &&
           load_function(library, "win_sparkle_set_appcast_url", sparkle.set_appcast_url) &&
           load_function(library, "win_sparkle_set_dsa_pub_pem", sparkle.set_dsa_pub_pem) &&
           load_function(library, "win_sparkle_set_automatic_check_for_updates",
                         sparkle.set_automatic_check_for_updates) &&
           load_function(library, "win_sparkle_set_can_shutdown_callback", sparkle.set_can_shutdown_callback) &&
           load_function(library, "win_sparkle_set_shutdown_request_callback", sparkle.set_shutdown_request_callback);
}

void start_updater(const UpdateSource& source, std::function<void()> quit) {
    Logger::print(L"Update feed URL: %S", source.feed_url);
    if (!*source.feed_url || !*source.public_key || !sparkle.set_dsa_pub_pem(source.public_key)) {
        return Logger::print(L"Updates are off: this build has no update feed or no valid key for it");
    }
    quit_for_update = std::move(quit);
    sparkle.set_appcast_url(source.feed_url);
    sparkle.set_automatic_check_for_updates(TRUE);
    sparkle.set_can_shutdown_callback(can_shutdown_for_update);
    sparkle.set_shutdown_request_callback(shutdown_for_update);
    sparkle.init();
    running = true;
}

// The clean-up would wait for the updater's thread, which is the one that asked for this end.
void stop_updater() {
    if (running.exchange(false) && !update_shutdown_requested) sparkle.cleanup();
}

void check_update_with_ui() {
    running ? sparkle.check_update_with_ui() : Logger::print(L"Not checking for an update: updates are off");
}
