#include "gui/trace/analysis/display_names.h"

#include "gui/trace/text/scan.h"

namespace trace {
namespace {

bool begins_with_path(std::string_view text) {
    return starts_with_any(text, {"/", "\\\\"}) ||
           (text.size() > 2 && common::is_letter(text[0]) && text.substr(1, 2) == ":\\");
}

// The name may hold ": " itself.
std::optional<std::string_view> path_behind_name(std::string_view text) {
    auto rest = after(text, ": ");
    while (rest && !begins_with_path(*rest)) rest = after(*rest, ": ");
    return rest;
}

}  // namespace

std::string display_name_of_process(std::string_view name, std::string_view path) {
    constexpr std::string_view kBundle = ".app";
    if (contains(path, ".app/") || (path.size() > kBundle.size() && path.ends_with(kBundle))) {
        const std::string_view bundle = contains(path, ".app/") ? before(path, ".app/") : without_suffix(path, kBundle);
        return std::string(after_last(bundle, "/").value_or(bundle));
    }
    return std::string(after(name, " for ").value_or(name));
}

std::string display_name_of_app(const trace_part& part, const std::string& app) {
    if (const auto host = after(app, " for ")) return std::string(*host);
    return part.processes.contains(app) ? part.processes.at(app) : app;
}

void read_process_line(trace_part& part, std::string_view text) {
    constexpr std::string_view kUnknownPath = ": (path unknown)";
    const std::string_view named = after(text, " ").value_or("");
    const auto path = path_behind_name(named);
    if (!path && !contains(named, kUnknownPath)) return;
    const std::string name(path ? without_suffix(without_suffix(named, *path), ": ") : before(named, kUnknownPath));
    part.processes[name] = display_name_of_process(name, path.value_or(""));
    if (path && contains(*path, ".appex/")) part.app_extensions.insert(name);
}

}  // namespace trace
