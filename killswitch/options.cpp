#include "killswitch/options.h"

#include "common/format.h"

namespace killswitch {
namespace {

std::string mode_text(const Options& options) {
    if (options.is_immediate()) return "immediate mode";
    const std::string tunnel = "watching tunnel adapters matching '" + options.tunnel_pattern + "'";
    return options.uplink_name.empty() ? tunnel : tunnel + " and the uplink '" + options.uplink_name + "'";
}

}  // namespace

Options read_options(const std::vector<std::string>& arguments, System& system) {
    Options options;
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string& argument = *next++;
        const bool has_value = next != arguments.end();
        if (argument == "--tunnel" && has_value) {
            options.tunnel_pattern = system.lower_case(*next++);
        } else if (argument == "--uplink" && has_value) {
            options.uplink_name = *next++;
        } else if (argument == "--record" && has_value) {
            options.record_path = *next++;
        } else if (const auto address = common::IpAddress::parse(argument)) {
            options.exception_addresses.push_back(*address);
        } else {
            system.log("ignoring parameter " + argument);
        }
    }

    system.log(common::format("starting, %s, %zu exception(s)", mode_text(options).c_str(),
                              options.exception_addresses.size()));
    if (options.is_immediate() && !options.uplink_name.empty()) {
        system.log("ignoring --uplink: it needs --tunnel");
        options.uplink_name.clear();
    }
    return options;
}

}  // namespace killswitch
