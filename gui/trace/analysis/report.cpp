#include "gui/trace/analysis/report.h"

#include <algorithm>

#include "common/format.h"
#include "common/text.h"
#include "gui/trace/analysis/app_diagnosis.h"
#include "gui/trace/analysis/connection_texts.h"
#include "gui/trace/analysis/finding_texts.h"
#include "gui/trace/analysis/network_diagnosis.h"

namespace trace {
namespace {

using report = std::vector<std::string>;

constexpr size_t kMostAppsReported = 6;

// What is known of the line while the apps are judged.
struct line_state {
    bool trouble = false;
    std::string cause;
};

// In the order of their names.
std::vector<app_summary> count_apps(std::span<const trace_part> parts) {
    std::map<std::string_view, app_summary> by_name;
    for (const trace_part& part : parts) {
        for (const app_connection& connection : part.connections) {
            app_summary& app = by_name[connection.program];
            if (app.connections++ == 0) app.name = connection.program;
            app.troubled += is_troubled(part, connection);
        }
    }
    std::vector<app_summary> apps;
    for (auto& [name, app] : by_name) apps.push_back(std::move(app));
    return apps;
}

void add_each(const std::string& prefix, const std::vector<std::string>& texts, report& out) {
    for (const std::string& text : texts) out.push_back(prefix + text);
}

void add_list(const std::string& title, const std::vector<std::string>& items, report& out) {
    if (!items.empty()) out.push_back(title);
    add_each("    - ", items, out);
}

std::string heading(const trace_part& part, int number) {
    constexpr size_t kClockLength = 8;
    const int seconds = elapsed_seconds(parse_clock(part.first_time), parse_clock(part.last_time));
    const std::string text = "Part " + std::to_string(number) + ": " + part.first_time.substr(0, kClockLength) +
                             " to " + part.last_time.substr(0, kClockLength) + " (" + duration_text(seconds) + ")";
    return part.connection_name.empty() ? text
                                        : text + ", \"" + part.connection_name + "\", " + connection_kind_text(part);
}

std::string connection_line(const trace_part& part, const app_connection& connection) {
    std::string line = "    " + destination_text(connection) + ": " + route_text(part, connection);
    if (!connection.engine_note.empty()) line += ", " + connection.engine_note;
    line += "; " + connection_state_text(connection);
    if (connection.already_open) return line + " (open before the trace)";
    return connection.vpn_at_first_seen ? line : line + " (started while the VPN was not connected)";
}

void report_app(const trace_part& part, const std::string& app, const line_state& line, report& out) {
    connection_list connections;
    for (const app_connection& connection : part.connections) {
        if (connection.program == app) connections.push_back(&connection);
    }
    if (connections.empty()) return out.push_back("  " + app + " made no connections in this part.");

    out.push_back("  " + app + " reached " + count_text(connections.size(), " destination:", " destinations:"));
    for (const app_connection* connection : connections) out.push_back(connection_line(part, *connection));
    const app_verdict verdict = diagnose_app_connections(part, app, connections, line.trouble, line.cause);
    add_list("  Findings:", verdict.findings, out);
    out.push_back("  " + verdict.cause);
}

void report_troubled_apps(const trace_part& part, const line_state& line, report& out) {
    std::vector<app_summary> apps = count_apps({&part, 1});
    std::ranges::stable_sort(apps, std::greater{}, &app_summary::troubled);
    if (apps.front().troubled == 0)
        return out.push_back("  No app had trouble in this part: every connection answered.");

    std::vector<std::string> untroubled;
    for (size_t rank = 0; rank < apps.size(); ++rank) {
        if (apps[rank].troubled == 0) {
            untroubled.push_back(apps[rank].name);
        } else if (rank < kMostAppsReported) {
            report_app(part, apps[rank].name, line, out);
        }
    }
    if (!untroubled.empty()) out.push_back("  Apps without trouble: " + common::join(untroubled, ", ") + ".");
}

line_state report_line(const trace_part& part, report& out) {
    const line_summary probes = probe_summary(part);
    const network_verdict network = diagnose_network(part);
    if (!part.vpn_ever_connected) out.emplace_back("  Not connected to the VPN in this part.");
    out.push_back("  " + probes.text);
    add_list("  About the line:", network.findings, out);
    add_each("  ", part.connection_notes, out);
    add_each("  The trace's diagnosis at ", part.diagnoses, out);
    add_each("  Note: ", part.log_notes, out);
    if (part.vpn_ever_connected && is_proxy_engine_type(part) && part.tun_mode && part.tunnel_interface.empty()) {
        out.emplace_back(
            "  Note: the trace did not find the tunnel's interface; connections through it are named outside the VPN.");
    }
    return {probes.trouble || network.network_fault, network.cause};
}

void report_part(const trace_part& part, int number, const std::string& problem_app, report& out) {
    out.push_back(heading(part, number));
    if (part.trace_format > kTraceFormat) {
        out.push_back(common::format(
            "  This part comes from a newer app (trace format %d; this app reads formats up to %d): the lines this app "
            "does not know are left out. For a full analysis, open the trace in an app as new as the customer's.",
            part.trace_format, kTraceFormat));
    }
    const line_state line = report_line(part, out);
    if (part.connections.empty()) {
        out.emplace_back(
            "  The trace names no app's connections in this part: it was made by an app version without them, or other "
            "apps' connections could not be traced.");
    } else if (problem_app.empty()) {
        report_troubled_apps(part, line, out);
    } else {
        report_app(part, problem_app, line, out);
    }
}

}  // namespace

std::vector<std::string> analyse(std::string_view text, const std::string& problem_app) {
    return analyse(parse_trace_text(text), problem_app);
}

std::vector<app_summary> list_apps(std::string_view text) {
    return list_apps(parse_trace_text(text));
}

std::vector<std::string> analyse(std::span<const trace_part> parts, const std::string& problem_app) {
    report out{"Analysis of the connectivity trace, " +
                   (problem_app.empty() ? "every app with trouble" : "for " + problem_app),
               "From the trace's own lines: a lead, not proof. The lines it is based on are in the trace, at the times "
               "given."};
    int number = 0;
    for (const trace_part& part : parts) {
        if (part.first_time.empty()) continue;
        out.emplace_back();
        report_part(part, ++number, problem_app, out);
    }
    if (number == 0) out.insert(out.end(), {"", "The trace has no measurements yet."});
    return out;
}

std::vector<app_summary> list_apps(std::span<const trace_part> parts) {
    std::vector<app_summary> apps = count_apps(parts);
    std::ranges::stable_sort(apps, std::greater{},
                             [](const app_summary& app) { return std::pair(app.troubled > 0, app.connections); });
    return apps;
}

}  // namespace trace
