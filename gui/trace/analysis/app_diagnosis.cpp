#include "gui/trace/analysis/app_diagnosis.h"

#include <algorithm>

#include "gui/trace/analysis/connection_texts.h"
#include "gui/trace/analysis/finding_texts.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

constexpr size_t kListedInFinding = 4;
constexpr size_t kListedDirect = 5;
constexpr size_t kListedInCause = 2;

std::string destination_list_text(const connection_list& connections, size_t limit = kListedInFinding) {
    std::vector<std::string> named;
    for (size_t index = 0; index < std::min(limit, connections.size()); ++index) {
        named.push_back(destination_text(*connections[index]));
    }
    const size_t others = connections.size() - named.size();
    return common::join(named, ", ") + (others > 0 ? " and " + std::to_string(others) + " more" : "");
}

std::string lookup_finding(const app_connection& lookup) {
    const std::string& adapter = lookup.outside_reason;
    const bool is_uplink = adapter.empty() || adapter == "en0";
    return "It looks up names at " + lookup.destination +
           (lookup.destination == "100.100.100.100" ? " (Tailscale's name server)" : "") + " outside the VPN" +
           (is_uplink ? "" : " (through " + adapter + ", another VPN or network on this computer)") + ".";
}

class app_diagnosis {
public:
    app_diagnosis(const trace_part& part, const std::string& app, const connection_list& connections, bool line_trouble)
        : part_(part), app_(app), connection_count_(connections.size()), line_trouble_(line_trouble) {
        for (const app_connection* connection : connections) sort_in(*connection);
        std::ranges::stable_sort(stalled_, std::greater{},
                                 [](const app_connection* stall) { return stall->silence.seconds; });
        stalled_.resize(std::min(stalled_.size(), kListedInFinding));
    }

    std::vector<std::string> findings() const {
        std::vector<std::string> found;
        add_route_findings(found);
        add_failure_findings(found);
        found.insert(found.end(), remarks_.begin(), remarks_.end());
        if (!of_extension_.empty()) {
            found.push_back(count_text(of_extension_.size(), " connection is ", " connections are ") + app_ +
                            "'s network extension's own (another VPN on this computer, which sends its traffic "
                            "outside this VPN by design): not judged.");
        }
        return found;
    }

    std::string cause(const std::string& network_cause) const {
        if (of_extension_.size() == connection_count_) {
            return "Not judged: " + app_ +
                   " is another VPN's network extension; its connections are not traffic this VPN carries.";
        }
        if (const std::string fault = likeliest_fault(network_cause); !fault.empty())
            return "Likeliest cause: " + fault + ".";
        return "No fault in this part: every destination of " + app_ + " answered." +
               (direct_.empty() ? ""
                                : " Note that the connection's rules send part of its traffic direct, around the VPN.");
    }

private:
    void sort_in(const app_connection& connection) {
        if (connection.app_extension) return of_extension_.push_back(&connection);
        if (connection_list* group = route_group(connection)) group->push_back(&connection);

        const bool outside = connection.route == flow_route::outside;
        const bool direct = !outside && is_direct_by_rules(connection);
        if (direct) direct_.push_back(&connection);
        if (is_stalled(connection)) stalled_.push_back(&connection);
        if (is_failed(connection) && !connection.result.cancelled && !udp_not_carried(connection)) {
            (outside ? failed_outside_ : direct ? failed_direct_ : failed_through_vpn_).push_back(&connection);
        }
        if (connection.result.sent_something) collect_remarks(connection);
    }

    // Why the connection did not go through the VPN; null when it did, or nothing is to be said.
    connection_list* route_group(const app_connection& connection) {
        if (udp_not_carried(connection)) return &uncarried_udp_;
        if (bypasses_system_proxy(part_, connection)) return &ignoring_proxy_;
        if (connection.route == flow_route::outside && is_dns_port(connection)) return &lookups_outside_;
        if (!is_plain_outside(connection)) return nullptr;
        if (!is_new_with_vpn(connection)) return &older_outside_;
        if (part_.tun_mode && !part_.tunnel_interface.empty()) return &outside_despite_tun_;
        return is_proxy_engine_type(part_) && part_.proxy_apps.contains(app_) ? &outside_despite_proxy_ : nullptr;
    }

    void collect_remarks(const app_connection& connection) {
        for (const std::string& note : connection.notes) {
            const bool told_elsewhere =
                contains_any(note, {"no reply", "Cannot send UDP traffic"}) || note.starts_with("drovel after");
            if (told_elsewhere || remarks_.size() == kListedInFinding) continue;
            remarks_.push_back("The engine said about " + destination_text(connection) + ": " + note);
        }
    }

    void add_route_findings(std::vector<std::string>& found) const {
        if (!uncarried_udp_.empty()) {
            found.push_back("This connection carries no UDP (Sirrow relays only TCP): " + app_ + "'s UDP to " +
                            destination_list_text(uncarried_udp_) +
                            " never left this computer. Calls and games need UDP: use an XTLS connection, or turn off "
                            "TUN for SRW so UDP goes directly.");
        }
        if (!ignoring_proxy_.empty()) {
            found.push_back(app_ + " ignores the system proxy: without TUN mode its traffic to " +
                            destination_list_text(ignoring_proxy_) +
                            " went outside the VPN. Turning on TUN mode sends it through the VPN.");
        }
        if (!outside_despite_proxy_.empty()) {
            found.push_back(app_ + " uses the system proxy, but " + destination_list_text(outside_despite_proxy_) +
                            " went outside the VPN: exceptions in the proxy settings, traffic a proxy cannot carry "
                            "(UDP), or connections it reuses from before the proxy was set.");
        }
        if (const size_t count = older_outside_.size(); count > 0) {
            found.push_back(count_text(count, " connection outside the VPN was", " connections outside the VPN were") +
                            " open before the trace or started while the VPN was not connected; " +
                            (count == 1 ? "it is" : "they are") + " not judged.");
        }
        if (!outside_despite_tun_.empty()) {
            found.push_back("Its traffic to " + destination_list_text(outside_despite_tun_) +
                            " went outside the VPN while TUN mode was on (a bypass rule, the server's own address, or "
                            "another VPN's interface).");
        }
        if (!lookups_outside_.empty()) found.push_back(lookup_finding(*lookups_outside_.front()));
        if (!direct_.empty()) {
            found.push_back("The connection's rules send " + std::to_string(direct_.size()) +
                            " of its destinations direct, from this computer without the VPN: " +
                            destination_list_text(direct_, kListedDirect) +
                            ". Rules for China do this for destinations they do not route; from mainland China a "
                            "foreign server reached directly may be blocked or slow.");
        }
    }

    void add_failure_findings(std::vector<std::string>& found) const {
        if (!failed_through_vpn_.empty()) {
            found.push_back(destination_list_text(failed_through_vpn_) + " got no reply through the VPN" +
                            (line_trouble_ ? " while the line to the VPN server had trouble (see above)."
                                           : ": past the VPN server (its path to the server, or the server itself)."));
        }
        for (const app_connection* stall : stalled_) found.push_back(describe_stall(part_, *stall).text);
        if (!failed_direct_.empty()) {
            found.push_back(destination_list_text(failed_direct_) +
                            " got no reply when reached directly (the connection's rules send it around the VPN): the "
                            "server, or the path from this network.");
        }
        if (!failed_outside_.empty())
            found.push_back(destination_list_text(failed_outside_) + " got no reply outside the VPN.");
    }

    // Empty when nothing is wrong.
    std::string likeliest_fault(const std::string& network_cause) const {
        const std::string line =
            (network_cause.empty() ? "the line to the VPN server" : network_cause) + " (see above)";
        if (!uncarried_udp_.empty())
            return "this connection type cannot carry " + app_ + "'s UDP. Use an XTLS connection for it";
        if (!ignoring_proxy_.empty())
            return app_ + " does not use the VPN, because TUN mode is off and it ignores the system proxy";
        if (!failed_through_vpn_.empty()) {
            if (line_trouble_) return line + ", at the time " + app_ + "'s connections failed";
            return "past the VPN server: " + destination_list_text(failed_through_vpn_, kListedInCause) +
                   " did not answer through the VPN";
        }
        if (!stalled_.empty()) return describe_stall(part_, *stalled_.front()).cause;
        if (const connection_list& failed = failed_direct_.empty() ? failed_outside_ : failed_direct_;
            !failed.empty()) {
            return "not the VPN: " + destination_list_text(failed, kListedInCause) +
                   " did not answer without the VPN either";
        }
        return line_trouble_ || !network_cause.empty() ? line + "; " + app_ + "'s own connections were answered" : "";
    }

    const trace_part& part_;
    const std::string& app_;
    const size_t connection_count_;
    const bool line_trouble_;

    connection_list of_extension_;
    connection_list uncarried_udp_, ignoring_proxy_, lookups_outside_;
    connection_list older_outside_, outside_despite_tun_, outside_despite_proxy_;
    connection_list direct_;
    connection_list stalled_;  // the longest silences, longest first
    connection_list failed_through_vpn_, failed_direct_, failed_outside_;
    std::vector<std::string> remarks_;
};

}  // namespace

app_verdict diagnose_app_connections(const trace_part& part, const std::string& app, const connection_list& connections,
                                     bool line_trouble, const std::string& network_cause) {
    const app_diagnosis diagnosis(part, app, connections, line_trouble);
    return {diagnosis.findings(), diagnosis.cause(network_cause)};
}

}  // namespace trace
