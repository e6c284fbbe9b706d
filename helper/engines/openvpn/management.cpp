#include "helper/engines/openvpn/management.h"

#include <functional>

#include "common/text.h"
#include "helper/engines/engine_process.h"
#include "helper/engines/error.h"
#include "helper/engines/openvpn/management_messages.h"
#include "helper/engines/socket_line.h"
#include "helper/service/library/sockets.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;
using kind = management_message::kind;
using message_test = std::function<bool(const management_message&)>;

constexpr auto kTimeToAnswer = 10s;
constexpr auto kTimeToConnect = 75s;  // a client gives WAIT_CONN_EST 90 s
constexpr auto kCancelInterval = 100ms;

void send_command(lumrel_config& config, std::string command) {
    const bool sent = send_all(config.management_socket.get(), command);
    wipe(command);
    if (!sent) give_up("OpenVPN has closed its management connection");
}

std::string credentials_for(const lumrel_config& config, const std::string& realm) {
    const proxy_entry* proxy = config_first_proxy(config);
    std::optional<std::string> answer;
    if (realm == "Auth" && !config.auth_user.empty()) {
        answer = credentials_answer(realm, config.auth_user, config.auth_password);
    } else if (realm.ends_with(" Proxy") && proxy && !proxy->user.empty()) {
        answer = credentials_answer(realm, proxy->user, proxy->password);
    } else {
        give_up("OpenVPN asks for '%s' credentials, which the connection does not have", realm.c_str());
    }
    if (!answer) give_up("The credentials cannot be passed on: they hold a control character");
    return std::move(*answer);
}

void act_on(lumrel_config& config, const management_message& message) {
    switch (message.type) {
        case kind::hold: send_command(config, "hold release\n"); break;
        case kind::need_credentials: send_command(config, credentials_for(config, message.text)); break;
        case kind::need_proxy: send_command(config, proxy_answer(config_first_proxy(config))); break;
        case kind::failure: give_up("%s", message.text.c_str());
        case kind::device: config.tunnel_interface = message.text; break;
        case kind::state:
            if (!message.endpoint.empty()) config.endpoint = message.endpoint;
            if (!config.tunnel_interface.empty()) config.tunnel_address = message.tunnel_address;
            break;
        case kind::byte_count:
            config.bytes_in = message.bytes_in;
            config.bytes_out = message.bytes_out;
            break;
        default: break;
    }
}

// Nothing when no line comes within `limit`.
std::optional<std::string> next_line(lumrel_config& config, std::chrono::milliseconds limit) {
    std::string line;
    const line_status status = socket_read_line(config.management_socket.get(), line, limit);
    if (status == line_status::closed) give_up("OpenVPN has closed its management connection");
    return status == line_status::read ? std::optional(line) : std::nullopt;
}

std::string wait_for_line(lumrel_config& config, const stopwatch& watch, std::chrono::milliseconds limit) {
    while (watch.remaining(limit) > 0) {
        give_up_if_cancelled(config);
        if (auto line = next_line(config, kCancelInterval)) return std::move(*line);
    }
    give_up("Timed out waiting for OpenVPN");
}

bool attempt(lumrel_config& config, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const engine_error& error) {
        config.failure_text = error.what();
        return false;
    }
}

bool converse(lumrel_config& config, const char* commands, std::chrono::milliseconds limit,
              const message_test& is_last) {
    return attempt(config, [&] {
        send_command(config, commands);
        const stopwatch watch;
        management_message message;
        do {
            message = parse_management_line(wait_for_line(config, watch, limit));
            act_on(config, message);
        } while (!is_last(message));
    });
}

// The present state is asked for too, since an earlier step may have read the awaited change.
constexpr const char* kFollowState = "state on\nstate\n";

bool answer_question(lumrel_config& config, kind question) {
    return converse(config, kFollowState, kTimeToConnect, [question](const management_message& message) {
        const bool has_gone_on =
            message.type == kind::state && message.text != "CONNECTING" && message.text != "RECONNECTING";
        return message.type == question || has_gone_on;
    });
}

}  // namespace

bool openvpn_log_in(lumrel_config& config) {
    return attempt(config, [&config] {
        send_command(config, config.management_password + "\n");
        // The prompt has no line ending, so the verdict stands behind it.
        if (!common::contains(wait_for_line(config, stopwatch(), kTimeToAnswer), "SUCCESS: password is correct")) {
            give_up("OpenVPN's management interface refused the password");
        }
    });
}

bool openvpn_release_hold(lumrel_config& config) {
    return attempt(config, [&config] { send_command(config, "state on\nhold off\nhold release\n"); });
}

bool openvpn_send_auth(lumrel_config& config) {
    return answer_question(config, kind::need_credentials);
}

bool openvpn_answer_proxy(lumrel_config& config) {
    return answer_question(config, kind::need_proxy);
}

bool openvpn_read_ifconfig(lumrel_config& config) {
    const auto names_device = [](const management_message& message) { return message.type == kind::device; };
    return converse(config, "state on\nlog on all\n", kTimeToConnect, names_device) &&
           attempt(config, [&config] { send_command(config, "log off\n"); });
}

bool openvpn_wait_connected(lumrel_config& config) {
    return converse(config, kFollowState, kTimeToConnect, [](const management_message& message) {
        return message.type == kind::state && message.text == "CONNECTED";
    });
}

bool openvpn_request_bytecount(lumrel_config& config) {
    return attempt(config, [&config] { send_command(config, "bytecount 1\n"); });
}

bool openvpn_get_transferred(lumrel_config& config) {
    return attempt(config, [&config] {
        while (const auto line = next_line(config, 0ms)) act_on(config, parse_management_line(*line));
    });
}

std::optional<DWORD> openvpn_query_pid(lumrel_config& config) {
    std::optional<DWORD> pid;
    converse(config, "pid\n", kTimeToAnswer, [&pid](const management_message& message) {
        if (message.type == kind::pid) pid = message.pid;
        return pid.has_value();
    });
    return pid;
}

bool openvpn_request_exit(lumrel_config& config) {
    return send_all(config.management_socket.get(), "signal SIGTERM\n");
}

}  // namespace lumrel
