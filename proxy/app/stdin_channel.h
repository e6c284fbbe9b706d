// With -s a controlling process sends the configuration on standard input, and then commands, one to a line.
#pragma once

#include <optional>

#include "proxy/base/buffer.h"
#include "proxy/base/event_loop.h"

namespace drovel {

class StdinChannel {
public:
    explicit StdinChannel(std::function<void()> terminate) : terminate_(std::move(terminate)) {}

    // Up to two blank lines in a row, or the end of input.
    std::string read_config_from_stdin();

    // Until the command "run", waiting for a command holds the whole event loop.
    bool start_stdin_poll();

private:
    bool has_piece() const;
    std::optional<std::string> read_piece();
    void poll();
    void stop();
    std::optional<std::string> execute(std::string_view line);
    const char* switch_traffic_log(std::string_view parameter);

    std::function<void()> terminate_;
    Buffer input_;
    bool stdin_blocking_ = true;
    Timer poll_timer_{[this] { poll(); }, Timer::repeating};
    std::optional<Timer> traffic_timer_;
};

}  // namespace drovel
