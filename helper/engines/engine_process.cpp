#include "helper/engines/engine_process.h"

#include <iphlpapi.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <set>

#include "common/command_line.h"
#include "common/file.h"
#include "common/safe_file.h"
#include "common/utf.h"
#include "helper/engines/error.h"
#include "helper/service/library/log.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 25ms;
constexpr auto kTimeToListen = 30s;
constexpr auto kTimeToDie = 5s;
constexpr auto kTimeForLastOutput = 1s;
constexpr size_t kKeptOutput = 4096;

// Read from the system's table, because a probe would show in the engine's log and takes seconds when refused.
std::set<uint16_t> listening_ports() {
    std::vector<std::byte> buffer;
    DWORD size = 0;
    DWORD result = 0;
    do {
        buffer.resize(size);
        result = GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_BASIC_LISTENER, 0);
    } while (result == ERROR_INSUFFICIENT_BUFFER);
    if (result != NO_ERROR) give_up("Failed to read the listening ports: %lu", result);

    const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
    std::set<uint16_t> ports;
    for (const MIB_TCPROW& row : std::span(&table->table[0], table->dwNumEntries)) {
        const bool takes_loopback = row.dwLocalAddr == htonl(INADDR_LOOPBACK) || row.dwLocalAddr == htonl(INADDR_ANY);
        if (row.dwState == MIB_TCP_STATE_LISTEN && takes_loopback)
            ports.insert(ntohs(static_cast<u_short>(row.dwLocalPort)));
    }
    return ports;
}

bool is_signalled(const common::Handle& handle, std::chrono::milliseconds limit) {
    return !handle || WaitForSingleObject(handle.get(), static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

}  // namespace

class engine_process::output {
public:
    output(common::Handle pipe, common::Handle file) : pipe_(std::move(pipe)), file_(std::move(file)) {}

    void drain() {
        std::array<char, kKeptOutput> buffer;
        DWORD length = 0;
        while (ReadFile(pipe_.get(), buffer.data(), buffer.size(), &length, nullptr)) take({buffer.data(), length});
        file_.reset();
    }

    std::string recent(size_t max_length) {
        const std::lock_guard lock(lock_);
        return kept_.substr(kept_.size() - std::min(kept_.size(), max_length));
    }

private:
    void take(std::string_view bytes) {
        if (file_ && common::write_all(file_.get(), bytes)) return;
        const std::lock_guard lock(lock_);
        kept_ += bytes;
        kept_.erase(0, kept_.size() - std::min(kept_.size(), kKeptOutput));
    }

    common::Handle pipe_;
    common::Handle file_;
    std::mutex lock_;
    std::string kept_;
};

void give_up_if_cancelled(const config_contents& config) {
    if (config.flags.has(config_flag::cancel_requested)) give_up("The start was cancelled");
}

void require_free_ports(std::span<const uint16_t> ports) {
    const std::set<uint16_t> taken = listening_ports();
    for (const uint16_t port : ports) {
        if (taken.contains(port)) give_up("Another program is using port %u", port);
    }
}

void engine_process::launch(std::span<const std::string> command, const std::string& output_path) {
    common::Handle file;
    if (!output_path.empty()) {
        file = common::open_without_links(common::to_wide(output_path), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                          common::kShareEverything, OPEN_EXISTING);
    }
    std::vector<std::wstring> words;
    for (const std::string& word : command) words.push_back(common::to_wide(word));
    const std::wstring command_line = common::build_command_line(words);
    lumrel_log(kVerbose, "exec line: %s", common::to_utf8(command_line).c_str());

    auto child = process_spawn(words.front(), command_line, /*want_output=*/true);
    if (!child) give_up("Failed to start '%s'", command.front().c_str());
    config_track_process(config_, *child);
    output_ = std::make_shared<output>(std::move(child->pipe), std::move(file));
    // An engine whose output nobody reads stalls once the pipe is full: the start waits to know that it is read.
    drain_thread_ = start_thread_and_wait([drained = output_] { drained->drain(); });
    if (!drain_thread_) give_up("Failed to start the reader of the engine's output: %lu", GetLastError());
}

void engine_process::wait_until(const char* what, std::chrono::milliseconds limit,
                                const std::function<bool()>& condition) const {
    const stopwatch watch;
    while (!condition()) {
        give_up_if_cancelled(config_);
        require_alive();
        if (watch.remaining(limit) == 0) give_up("Timed out waiting for %s", what);
        lumrel_msleep(kPollInterval);
    }
}

void engine_process::wait_until_listening(std::span<const uint16_t> ports) const {
    wait_until("the engine to listen", kTimeToListen, [ports] {
        const std::set<uint16_t> taken = listening_ports();
        return std::ranges::all_of(ports, [&taken](uint16_t port) { return taken.contains(port); });
    });
}

void engine_process::require_alive() const {
    if (is_running()) return;
    is_signalled(drain_thread_, kTimeForLastOutput);  // its last words are the reason
    DWORD code = 0;
    GetExitCodeProcess(config_.engine_process.get(), &code);
    give_up("The engine has ended with exit code %lu", code);
}

bool engine_process::is_running() const {
    return !wait_for_exit(0ms);
}

bool engine_process::wait_for_exit(std::chrono::milliseconds limit) const {
    return is_signalled(config_.engine_process, limit);
}

bool engine_process::close_window(std::chrono::milliseconds limit) const {
    const stopwatch watch;
    // A program that has only just started has no window yet.
    while (is_running() && !process_close_windows(config_.engine_pid) && watch.remaining(limit) > 0) {
        lumrel_msleep(kPollInterval);
    }
    return wait_for_exit(std::chrono::milliseconds(watch.remaining(limit)));
}

void engine_process::kill() const {
    if (!is_running()) return;
    lumrel_log(kOrdinary, "Terminating the engine (pid %lu)", config_.engine_pid);
    process_kill(config_.engine_pid);
    wait_for_exit(kTimeToDie);
}

std::string engine_process::recent_output(size_t max_length) const {
    return output_ ? output_->recent(max_length) : "";
}

void engine_process::forget() {
    is_signalled(drain_thread_, kTimeForLastOutput);
    drain_thread_.reset();
    output_.reset();
}

}  // namespace lumrel
