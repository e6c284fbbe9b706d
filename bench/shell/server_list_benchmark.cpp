// Prints, for each number of servers given, the fewest microseconds in which their list is ordered and put on show.
#include <chrono>
#include <cstdio>
#include <random>

#include "gui/shell/connection_view/server_combo.h"

#include <objbase.h>

namespace {

constexpr int kRounds = 15;

ServerVector make_servers(int count) {
    std::minstd_rand random(count);
    ServerVector servers;
    for (int index = 0; index < count; ++index) {
        const auto& server = servers.emplace_back(std::make_shared<Server>(std::weak_ptr<ServerOwner>()));
        server->set_name(L"Server " + std::to_wstring(1000 + index));
        server->set_ping(static_cast<int32_t>(random() % 1000));
        server->set_last_used(static_cast<int64_t>(random()));
    }
    return servers;
}

double best_time(ServerCombo& combo, const ServerVector& servers) {
    using Clock = std::chrono::steady_clock;
    auto best = Clock::duration::max();
    for (int round = 0; round < kRounds; ++round) {
        combo.fill({}, nullptr);
        const auto start = Clock::now();
        combo.fill(make_server_items(servers, {true, true, true}), servers.back());
        best = std::min(best, Clock::now() - start);
    }
    return std::chrono::duration<double, std::micro>(best).count();
}

}  // namespace

int main(int count, char** arguments) {
    CoInitialize(nullptr);
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_USEREX_CLASSES};
    InitCommonControlsEx(&controls);
    const HWND window = CreateWindowW(L"static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, {}, {}, {}, {});
    ServerCombo combo;
    combo.attach(CreateWindowW(WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 195,
                               250, window, {}, {}, {}),
                 25);
    for (int index = 1; index < count; ++index) {
        std::printf("%.0f\n", best_time(combo, make_servers(std::stoi(arguments[index]))));
    }
}
