#include "proxy/redirect/filter.h"

#include "proxy/base/log.h"

namespace drovel {
namespace {

// Writes the tests of one service in its listener's family.
class ServiceFilter {
public:
    explicit ServiceFilter(const service& service) : service_(service), listener_(*service.local_host) {
        const auto address = IpAddress::parse(listener_.text);
        is_v6_ = address && address->is_v6;
    }

    bool append_to(std::string& filter) const {
        for (const redirect_port& rule : service_.redirect_rules) {
            if (!rule.range.any && rule.range.address.is_v6 != is_v6_) {
                return log_failure("Invalid redirect address IP; can't redirect across IP protocols");
            }
            filter += " or  (outbound and  (" + not_skipped() + " and " + test("DstAddr !=", listener_.text) +
                      in_range(rule.range) + " and " + to_ports(rule) + ") ) ";
        }
        filter += " or  (inbound and " + test("SrcAddr ==", listener_.text) +
                  " and tcp.SrcPort == " + std::to_string(listener_.port) + ") ";
        return true;
    }

private:
    std::string test(const char* comparison, const std::string& address) const {
        return common::format("%s.%s %s", is_v6_ ? "ipv6" : "ip", comparison, address.c_str());
    }

    std::string not_skipped() const {
        std::string text = "true";
        for (const address_range& range : service_.skip_rules) {
            if (range.any || range.address.is_v6 != is_v6_) continue;
            const std::string first = address_range_first_text(range);
            if (range.prefix_length == range.address.bit_count()) {
                text += " and " + test("DstAddr !=", first);
            } else {
                text += " and  (" + test("DstAddr <", first) + " or " +
                        test("DstAddr >", address_range_last_text(range)) + ") ";
            }
        }
        return text;
    }

    std::string in_range(const address_range& range) const {
        if (range.any) return "";
        return " and " + test("DstAddr >=", address_range_first_text(range)) + " and " +
               test("DstAddr <=", address_range_last_text(range));
    }

    // QUIC is captured too, and dropped, so that browsers fall back on TCP.
    static std::string to_ports(const redirect_port& rule) {
        std::string text = " ( udp.DstPort == 443";
        for (const uint16_t port : rule.ports) text += " or tcp.DstPort == " + std::to_string(port);
        return text + ") ";
    }

    const service& service_;
    const endpoint& listener_;
    bool is_v6_;
};

}  // namespace

std::optional<std::string> build_filter(const std::list<service>& services) {
    std::string filter = "false";
    for (const service& service : services) {
        if (service.in_type == ServiceType::redirect && !ServiceFilter(service).append_to(filter)) return std::nullopt;
    }
    return filter;
}

}  // namespace drovel
