// Takes the place of the Windows-only files where the portable code runs under sanitizers and fuzzers.
#include "gui/runtime/host.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwctype>

#include "common/utf.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"

namespace host {

std::chrono::nanoseconds awake_time() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

std::optional<int64_t> utc_offset_at(int64_t seconds_since_1970) {
    std::tm local{};
    if (!localtime_r(&seconds_since_1970, &local)) return std::nullopt;
    return local.tm_gmtoff;
}

void alert_debugger(const std::string&) {}

void show_message_box(const std::wstring& title, const std::wstring& text) {
    std::fprintf(stderr, "%s\n", common::to_utf8(title + L": " + text).c_str());
}

void exit_process(int code) {
    std::_Exit(code);
}

}  // namespace host

std::wstring utf8_to_wstring(std::string_view text) {
    return common::to_wide(text);
}

std::string wstring_to_utf8(std::wstring_view text) {
    return common::to_utf8(text.substr(0, text.find(L'\0')));
}

std::wstring to_lower_wide(std::wstring text) {
    for (wchar_t& unit : text) unit = static_cast<wchar_t>(std::towlower(unit));
    return text;
}

// This log keeps its lines in memory only and follows no files.
struct Logger::Monitors {};
Logger::Logger() = default;
Logger::~Logger() = default;
void Logger::write_to_file(const std::string&) {}
