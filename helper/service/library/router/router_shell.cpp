#include "helper/service/library/router/router_shell.h"

#include <algorithm>

#include "common/text.h"
#include "helper/service/library/log.h"
#include "helper/service/library/router/shell_text.h"
#include "helper/service/library/sockets.h"

namespace lumrel {
namespace {

using namespace std::string_view_literals;

constexpr std::chrono::seconds kTimeToConnect{10};
constexpr std::chrono::seconds kLongestSilence{20};  // a refused login and some commands pause for seconds
constexpr size_t kLongestOutput = 1 << 20;

constexpr unsigned char kTelnetCommand = 255;
constexpr unsigned char kFirstOptionCommand = 251;  // WILL, WONT, DO and DONT are followed by an option

// 768 columns and 30 rows, so that "ps" does not cut its lines.
constexpr auto kWindowSize = "\xFF\xFA\x1F\x03\x00\x00\x1E\xFF\xF0"sv;

constexpr std::string_view kLoginPrompt = "login: ";
constexpr std::string_view kShellPrompt = "#";

// These frame a command's output. They are sent in two halves, so that the shell's echo does not hold them.
constexpr std::string_view kOutputStart = "55aa55bb\n";
constexpr std::string_view kOutputEnd = "55bb55aa ";

}  // namespace

router_shell::router_shell(const router_login& login)
    : socket_(tcp_connect_timeout(nullptr, login.address, login.port, kTimeToConnect)) {
    if (!socket_) give_up("unable to connect to the router at %s port %d", login.address.c_str(), login.port);
    if (std::ranges::any_of(login.user + login.password, common::is_control)) throw invalid_credentials();
    if (!read_until(kLoginPrompt)) give_up("login; failed to send username");
    send(login.user + "\r");
    if (!read_until("Password: ")) give_up("login; failed to send password");
    send(login.password + "\n");
    wait_for_prompt();
}

command_result router_shell::run(const std::string& command) {
    send("echo 55aa''55bb; " + command + "; echo 55bb''55aa $?\n");
    const auto output = read_until(kOutputStart) ? read_until(kOutputEnd) : std::nullopt;
    const auto status = output ? read_until("\n") : std::nullopt;
    if (!status) give_up("the router's shell does not answer");
    return {*output, *status == "0"};
}

std::string router_shell::ask(const std::string& command) {
    return std::string(common::trim(run(command).output));
}

bool router_shell::upload(std::string_view contents, const std::string& path) {
    const auto runs = [this](const std::string& command) { return run(command).succeeded; };
    if (!std::ranges::all_of(upload_commands(contents, path), runs)) return false;
    if (runs("chmod 600 " + shell_word(path))) return true;
    lumrel_log(kOrdinary, "unable to change mode of file %s", path.c_str());
    return false;
}

void router_shell::send(std::string_view text) {
    if (!send_all(socket_.get(), text)) give_up("the router has closed the connection");
}

bool router_shell::receive() {
    char bytes[4096];
    if (received_.size() > kLongestOutput || !wait_readable(socket_.get(), kLongestSilence)) return false;
    const int count = recv(socket_.get(), bytes, sizeof bytes, 0);
    for (int index = 0; index < count; ++index) take_byte(bytes[index]);
    return count > 0;
}

// Whatever option the router names, the answer is the window's size.
void router_shell::take_byte(unsigned char byte) {
    switch (std::exchange(telnet_, telnet_state::text)) {
        case telnet_state::option: send(kWindowSize); break;
        case telnet_state::command:
            if (byte == kTelnetCommand) {
                received_ += static_cast<char>(byte);
            } else if (byte >= kFirstOptionCommand) {
                telnet_ = telnet_state::option;
            }
            break;
        case telnet_state::text:
            if (byte == kTelnetCommand) {
                telnet_ = telnet_state::command;
            } else if (byte != '\r') {
                received_ += static_cast<char>(byte);
            }
    }
}

// What came before `end`.
std::optional<std::string> router_shell::read_until(std::string_view end) {
    while (!common::contains(received_, end)) {
        if (!receive()) return std::nullopt;
    }
    std::string before = received_.substr(0, received_.find(end));
    received_.erase(0, before.size() + end.size());
    return before;
}

void router_shell::wait_for_prompt() {
    while (!common::contains(received_, kShellPrompt)) {
        if (received_.ends_with(kLoginPrompt)) throw invalid_credentials();
        if (!receive()) give_up("login; no shell prompt");
    }
}

}  // namespace lumrel
