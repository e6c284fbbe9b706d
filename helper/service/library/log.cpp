#include "helper/service/library/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lumrel {
namespace {

std::atomic<uint32_t> current_level = 0;

struct log_output {
    std::mutex mutex;
    log_sink sink;
};

// Never destroyed: threads that the service abandons may log while the process exits.
log_output& output() {
    static auto* const instance = new log_output;
    return *instance;
}

bool is_written(log_level level) {
    return current_level >= static_cast<uint32_t>(level);
}

void log_write(std::string line, bool force_newline) {
    if (force_newline || !(line.ends_with('\n') || line.ends_with('\r'))) line += '\n';
    const std::lock_guard lock(output().mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (output().sink) output().sink(line);
}

void exit_if_fatal(log_level level) {
    if (level == log_level::fatal) std::_Exit(-1);
}

}  // namespace

void lumrel_log(log_level level, const char* pattern, ...) {
    if (is_written(level)) {
        va_list arguments;
        va_start(arguments, pattern);
        log_write(common::vformat(pattern, arguments), false);
        va_end(arguments);
    }
    exit_if_fatal(level);
}

void lumrel_log_line(log_level level, std::string_view text) {
    if (is_written(level)) log_write(std::string(text), true);
    exit_if_fatal(level);
}

bool lumrel_set_log_level(uint32_t level) {
    if (level > static_cast<uint32_t>(log_level::fatal)) return false;
    current_level = level;
    return true;
}

void set_log_sink(log_sink sink) {
    const std::lock_guard lock(output().mutex);
    output().sink = std::move(sink);
}

}  // namespace lumrel
