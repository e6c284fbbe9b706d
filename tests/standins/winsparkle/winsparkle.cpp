// Stands in for the updater: adds a line for each call to C:\winsparkle.txt. A check that the user asks for always
// finds an update, for which the program is asked to close.
#include <fstream>
#include <string>
#include <thread>

#define EXPORT extern "C" __declspec(dllexport)

namespace {

int (*can_shut_down)() = nullptr;
void (*shut_down)() = nullptr;

void record(const std::string& call) {
    std::ofstream("C:\\winsparkle.txt", std::ios::app | std::ios::binary) << call << '\n';
}

}  // namespace

EXPORT void win_sparkle_set_appcast_url(const char* url) {
    record("set_appcast_url " + std::string(url));
}

EXPORT int win_sparkle_set_dsa_pub_pem(const char* pem) {
    record("set_dsa_pub_pem");
    return std::string_view(pem).starts_with("-----BEGIN PUBLIC KEY-----");
}

EXPORT void win_sparkle_set_automatic_check_for_updates(int on) {
    record("set_automatic_check_for_updates " + std::to_string(on));
}

EXPORT void win_sparkle_set_can_shutdown_callback(int (*callback)()) {
    can_shut_down = callback;
}

EXPORT void win_sparkle_set_shutdown_request_callback(void (*callback)()) {
    shut_down = callback;
}

EXPORT void win_sparkle_init() {
    record("init");
}

EXPORT void win_sparkle_cleanup() {
    record("cleanup");
}

EXPORT void win_sparkle_check_update_with_ui() {
    record("check_update_with_ui");
    std::thread([] {
        if (can_shut_down()) shut_down();
    }).join();
}
