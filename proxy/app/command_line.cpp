#include "proxy/app/command_line.h"

#include <map>

#include "common/utf.h"
#include "proxy/platform/platform.h"

namespace drovel {
namespace {

constexpr std::string_view kUsage =
    "Usage: drovel [-c config_file] [-s] [-l log_file] [-p pid_file] [-w path/to/www/dir] [-v[v[v[v]]]] [-e] [-t]\r\n"
    "-c: read config from config_file. Cannot be used with -s.\r\n"
    "-d: change working directory.\r\n"
    "-s: read config from stdin. Canno be used with -c.\r\n"
    "-l: write log to file. Otherwise to stderr.\r\n"
    "-p: write pid to file.\r\n"
    "-w: serve files from directory through HTTP\r\n"
    "-v: increase log verbosity level\r\n"
    "-e: allows 'external' hosts to access services. Hosts are 'external' when the src IP address is not the "
    "loopback address and not equal to the service's listening address.\r\n"
    "-t: prefixes log lines with timestamps\n"
    "-a: augments log lines with (s=x d=y) where x is the number of currently active sessions and y the number of "
    "active sessions of type IN_DNS (name lookups)\n";

bool read_options(CommandLine& line, std::span<const std::wstring> arguments) {
    const std::map<std::wstring_view, std::optional<std::wstring>*> valued = {{L"-c", &line.config_file},
                                                                              {L"-d", &line.working_folder},
                                                                              {L"-l", &line.log_file},
                                                                              {L"-p", &line.pid_file},
                                                                              {L"-w", &line.www_folder}};
    const std::map<std::wstring_view, bool*> switches = {{L"-s", &line.config_from_stdin},
                                                         {L"-e", &line.allow_external},
                                                         {L"-t", &line.timestamps},
                                                         {L"-a", &line.session_counters}};
    const std::map<std::wstring_view, LogLevel> levels = {
        {L"-v", LOG_WARN}, {L"-vv", LOG_INTERMEDIATE}, {L"-vvv", LOG_VERBOSE}, {L"-vvvv", LOG_YAP}};

    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::wstring_view word = arguments[index];
        if (valued.contains(word)) {
            if (++index == arguments.size()) return false;
            *valued.at(word) = arguments[index];
        } else if (switches.contains(word)) {
            *switches.at(word) = true;
        } else if (const auto level = levels.find(word.substr(0, 5)); level != levels.end()) {
            line.level = level->second;
        } else {
            write_standard_error("Unrecognized argument '" + common::to_utf8(word) + "'\n");
            return false;
        }
        if (line.config_file && line.config_from_stdin) return false;
    }
    return true;
}

}  // namespace

std::optional<CommandLine> parse_command_line(std::span<const std::wstring> arguments) {
    CommandLine line;
    if (read_options(line, arguments)) return line;
    print_usage();
    return std::nullopt;
}

void print_usage() {
    write_standard_error(kUsage);
}

}  // namespace drovel
