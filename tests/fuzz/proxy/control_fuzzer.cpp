// Requests to the control port, through the HTTP server itself: whatever arrives, nothing outside the folder is
// served, and only a request that names the helper's host stops the proxy.
#include <event2/event.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "common/text.h"
#include "proxy/app/control_server.h"
#include "proxy/base/event_loop.h"
#include "proxy/net/socket.h"
#include "proxy/platform/platform.h"
#include "tests/fuzz/proxy/entry.h"
#include "tests/fuzz/proxy/private_network.h"

using namespace drovel;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kControlPort = 16004;
constexpr auto kLongestExchange = 2s;
constexpr std::string_view kSecret = "kept outside the folder";

namespace fs = std::filesystem;

// The folder holds a file, and links and a second name that lead out of it.
struct Folders {
    fs::path root = fs::temp_directory_path() / ("drovel-control-fuzz-" + std::to_string(getpid()));
    fs::path www = root / "www";

    Folders() {
        fs::create_directories(www / "sub");
        fs::create_directories(root / "outside");
        write(www / "proxy.pac", "function FindProxyForURL() {}");
        write(www / "sub/page.html", "<html></html>");
        write(root / "outside/secret.txt", kSecret);
        write(root / "www-sibling.txt", kSecret);
        fs::create_symlink(root / "outside/secret.txt", www / "link.txt");
        fs::create_directory_symlink(root / "outside", www / "linked");
        fs::create_hard_link(root / "outside/secret.txt", www / "second.txt");
    }
    ~Folders() { fs::remove_all(root); }

    static void write(const fs::path& path, std::string_view text) {
        const File file = file_open(path, FileMode::create);
        require(file_write_all(file, text));
    }
};

struct Server {
    Folders folders;
    bool terminated = false;
    std::optional<ControlServer> control;

    Server() {
        require(enter_private_network() && open_event_loop());
        control.emplace(folders.www.string(), [this] { terminated = true; });
        require(control->start());
    }
};

Socket connect_to_control_port() {
    Socket socket = open_socket(false, SOCK_STREAM);
    require(socket && start_connecting(socket, {loopback_address(false), kControlPort}));
    return socket;
}

// Sends the whole input and reads the replies until the server hangs up, or gives up after a while.
std::string exchange(std::string_view input) {
    const Socket client = connect_to_control_port();
    std::string_view unsent = input;
    std::string received;
    Event writer(client.get(), EV_WRITE | EV_PERSIST, [&](short) {
        const ssize_t count = send(client.get(), unsent.data(), unsent.size(), MSG_NOSIGNAL);
        if (count > 0) unsent.remove_prefix(static_cast<size_t>(count));
        if (count >= 0 && !unsent.empty()) return;
        shutdown(client.get(), SHUT_WR);
        writer.remove();
    });
    Event reader(client.get(), EV_READ | EV_PERSIST, [&](short) {
        char bytes[16384];
        const ssize_t count = recv(client.get(), bytes, sizeof bytes, 0);
        if (count > 0) {
            received.append(bytes, static_cast<size_t>(count));
        } else if (count == 0 || !is_not_yet(socket_error())) {
            break_event_loop();
        }
    });
    Timer deadline(break_event_loop);
    require(writer.add() && reader.add() && deadline.add(kLongestExchange));
    run_event_loop();
    return received;
}

}  // namespace

void fuzz(std::string_view input) {
    static Server server;
    server.terminated = false;
    const std::string replies = exchange(input);
    require(!common::contains(replies, kSecret));
    require(!server.terminated || common::contains(common::lower(input), "drovel"));
}
