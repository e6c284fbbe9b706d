#include "gui/trace/session/logic/attention_focus.h"

#include <algorithm>

#include "common/text.h"

namespace trace {
namespace {

constexpr size_t kDriveRootLength = 3;
constexpr std::string_view kProgramExtension = ".exe";

std::string normalize_focus_path(std::string_view text) {
    std::string path = common::lower(text);
    std::ranges::replace(path, '/', '\\');
    while (path.size() > kDriveRootLength && path.ends_with('\\')) path.pop_back();
    return path;
}

bool is_program_path(std::string_view normalized) {
    return normalized.size() > kProgramExtension.size() && normalized.ends_with(kProgramExtension);
}

}  // namespace

bool in_attention_focus(std::string_view program, std::string_view focus) {
    if (focus.empty()) return true;
    const std::string path = normalize_focus_path(program);
    const std::string wanted = normalize_focus_path(focus);
    if (is_program_path(wanted)) return path == wanted;
    return path.starts_with(wanted.ends_with('\\') ? wanted : wanted + '\\');
}

std::string attention_focus_note(const std::string& focus) {
    if (focus.empty()) return "attention focus: the app with the busiest connections";
    const std::string path = normalize_focus_path(focus);
    const std::string subject =
        is_program_path(path) ? "the program " + focus : focus.substr(path.rfind('\\') + 1) + " (" + focus + ")";
    return "attention focus: " + subject + ": its busiest long-lived connection through the VPN is the watched one";
}

}  // namespace trace
