#include "gui/shell/application/updater.h"

#include <atomic>

#include "common/handle.h"
#include "common/program_path.h"
#include "gui/runtime/dispatch_group.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/product.h"
#include "gui/winui/window.h"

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

// Why updates are off, in words for the user who asks for one.
constexpr wchar_t kNotStarted[] = L"its updater has not started yet.";
constexpr wchar_t kNoFeed[] = L"it was built without an update feed.";
constexpr wchar_t kNoKey[] = L"it was built without the public key that vouches for its updates.";
constexpr wchar_t kKeyRefused[] = L"the update library refused the public key that it was built with.";
std::atomic<const wchar_t*> off_reason = kNotStarted;

const wchar_t* reason_to_stay_off(const UpdateSource& source) {
    if (!*source.feed_url) return kNoFeed;
    if (!*source.public_key) return kNoKey;
    return sparkle.set_dsa_pub_pem(source.public_key) ? nullptr : kKeyRefused;
}

// Pressing "Update this app" must not seem to do nothing.
void explain_updates_off() {
    const std::wstring reason = off_reason.load();
    Logger::print(L"Not checking for an update: updates are off, because %s", reason.c_str());
    const std::wstring text = std::wstring(L"This build of ") + kProductName + L" does not update itself: " + reason +
                              L"\n\nTo update it, install a newer version from your provider.";
    dispatch_async(get_main_queue(), [text] {
        MessageBoxW(winui::main_window(), text.c_str(), L"Update this app", MB_ICONINFORMATION | MB_OK);
    });
}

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
    if (const wchar_t* reason = reason_to_stay_off(source)) {
        off_reason = reason;
        return Logger::print(L"Updates are off: %s", reason);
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
    running ? sparkle.check_update_with_ui() : explain_updates_off();
}
