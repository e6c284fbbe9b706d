// Runs one of the trace's probes, its path tracer, its recorder or its ZIP code, and prints what comes of it.
// What goes on for a while does so until standard input ends.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <future>
#include <thread>

#include "common/console.h"
#include "common/format.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/trace/analysis/zip_archive.h"
#include "gui/trace/probes/adapters.h"
#include "gui/trace/probes/connect_probes.h"
#include "gui/trace/probes/http_probes.h"
#include "gui/trace/probes/path/path_tracer.h"
#include "gui/trace/probes/ping_engine.h"
#include "gui/trace/probes/system_facts.h"
#include "gui/trace/recording/recorder.h"

namespace {

using namespace trace;
using common::print_line;
using common::to_wide;
using Words = std::vector<std::string>;

std::atomic<bool> input_ended = false;

void until_input_ends(const std::function<void()>& poll = [] {}) {
    for (; !input_ended; Sleep(50)) poll();
}

// Sets input_ended when standard input ends, and returns once its thread runs. Wine lets a thread that is still
// starting go on while the process exits, and that thread then prints an error of Wine's own.
void watch_input() {
    std::promise<void> running;
    std::future<void> started = running.get_future();
    std::thread([running = std::move(running)]() mutable {
        running.set_value();
        char byte;
        DWORD read = 0;
        ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr);
        input_ended = true;
    }).detach();
    started.wait();
}

uint16_t port(const std::string& text) {
    return common::parse_port(text).value();
}

void print_when_changed(const std::string& name, const std::optional<probe_stats>& stats) {
    static std::map<std::string, std::string> printed;
    const std::string text =
        stats ? common::format("%d %d %s", stats->replies, stats->lost, stats->last.c_str()) : "gone";
    if (std::exchange(printed[name], text) != text) print_line(name + " " + text);
}

// ADDRESS PORT SOURCE
void connect_once(const Words& words) {
    print_line(
        tcp_connect_probe(parse_address(words[0]).value(), port(words[1]), parse_address(words[2]), 0, input_ended));
}

// PROXY PORT TARGET PORT
void connect_through_socks(const Words& words) {
    print_line(socks_connect_probe(words[0], port(words[1]), words[2], port(words[3]), input_ended));
}

// URL PROXY
void request_once(const Words& words) {
    print_line(http_probe(words[0], words[1], input_ended));
}

// URL PROXY
void request_every_second(const Words& words) {
    http_probe_loop loop;
    loop.start(words[0], words[1]);
    until_input_ends([&] { print_when_changed("tun", loop.stats()); });
}

// FIRST SECOND: pings the first address until it has answered thrice, and then the second under the same name.
void ping(const Words& words) {
    ping_engine engine;
    const auto aim_at = [&](const std::string& address) {
        engine.add_target("s1", parse_address(address).value(), {}, 0, 0.1);
    };
    aim_at(words[0]);
    until_input_ends([&] {
        const auto stats = engine.stats("s1");
        print_when_changed(engine.address_of("s1"), stats);
        if (stats->replies >= 3) aim_at(words[1]);
    });
    engine.remove_target("s1");
    print_when_changed("s1", engine.stats("s1"));
}

// ENDPOINTS SOURCE
void trace_path(const Words& words) {
    path_tracer tracer([](const std::string& text) { print_line(common::trim(text)); }, false);
    tracer.start();
    until_input_ends([&] { tracer.set_targets(words[0], words[1], "", "eth0"); });
    tracer.stop();
    for (const auto& [hop, router] : tracer.hop_addresses())
        print_line(common::format("hop %d is %s", hop, router.c_str()));
}

// DROVEL_LOG COPY LISTENER
void record(const Words& words) {
    recorder recording([](const std::string& line) { print_line(line); }, to_wide(words[1]));
    recording.start({.drovel_log = to_wide(words[0]), .server_endpoints = {split_endpoint(words[2]).value()}}, "now");
    until_input_ends([&] {
        const recorder_lines taken = recording.take_lines();
        if (taken.state_updated) print_line("state");
        for (const std::string& line : taken.lines) print_line(line);
    });
    recording.stop(true);
}

// ADDRESS PORT REQUEST: a program whose connection is to be recorded.
void hold_connection(const Words& words) {
    const common::Winsock winsock;
    socket_address address = parse_address(words[0]).value();
    set_port(address, port(words[1]));
    const common::Socket connection(socket(address.si_family, SOCK_STREAM, 0));
    connect(connection.get(), as_sockaddr(address), sizeof address);
    const auto say = [&](const std::string& text) {
        char reply[1000];
        send(connection.get(), text.data(), static_cast<int>(text.size()), 0);
        recv(connection.get(), reply, sizeof reply, 0);
    };
    say(words[2] + "\r\n\r\n");
    say("hello");
    until_input_ends();
}

void describe_computer(const Words&) {
    const tunnel_route route = default_route_via_tunnel();
    print_line(windows_version_text());
    print_line(machine_model());
    print_line(route.via_tunnel ? route.adapter_name + " " + route.ipv4 : "no tunnel");
}

// ARCHIVE FILE...
void pack(const Words& words) {
    std::vector<zip_archive_source> sources;
    for (const std::string& path : std::span(words).subspan(1))
        sources.push_back({to_wide(path), path.substr(path.rfind('\\') + 1)});
    if (std::wstring error; !zip_archive_write(to_wide(words[0]), sources, error)) print_line(common::to_utf8(error));
}

// NAME LIMIT ARCHIVE...
void unpack(const Words& words) {
    for (const std::string& archive : std::span(words).subspan(2)) {
        std::string text = "stale";
        std::wstring error;
        zip_archive_read_entry(to_wide(archive), words[0], text, error, std::stoull(words[1]));
        print_line(text + common::to_utf8(error));
    }
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
    const std::map<std::wstring, void (*)(const Words&)> commands{{L"connect", connect_once},
                                                                  {L"socks", connect_through_socks},
                                                                  {L"http", request_once},
                                                                  {L"http-loop", request_every_second},
                                                                  {L"ping", ping},
                                                                  {L"path", trace_path},
                                                                  {L"record", record},
                                                                  {L"hold", hold_connection},
                                                                  {L"computer", describe_computer},
                                                                  {L"pack", pack},
                                                                  {L"unpack", unpack}};
    _setmode(_fileno(stdout), _O_BINARY);
    watch_input();

    Words words;
    for (int index = 2; index < count; ++index) words.push_back(common::to_utf8(arguments[index]));
    commands.at(arguments[1])(words);
    return 0;
}
