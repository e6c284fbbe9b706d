#include "tools/twinrun/options.h"

#include <algorithm>
#include <cstdlib>

#include "common/text.h"
#include "common/utf.h"

namespace twinrun {
namespace {

constexpr std::ptrdiff_t kShortestPair = 3;  // program1 -- program2

std::optional<Endpoint> parse_endpoint(const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    const long port = std::strtol(text.c_str() + colon + 1, nullptr, 10);  // what follows the digits is ignored
    if (port < 1 || port > UINT16_MAX) return std::nullopt;

    std::string_view host(text.data(), colon);
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    const size_t percent = host.find('%');
    const auto address = common::IpAddress::parse(host.substr(0, percent));
    const auto zone = percent == std::string_view::npos ? 0 : common::parse_integer<uint32_t>(host.substr(percent + 1));
    if (!address || !zone || (*zone != 0 && !address->is_v6)) return std::nullopt;
    return Endpoint{*address, *zone, static_cast<uint16_t>(port)};
}

}  // namespace

std::variant<Options, std::string> parse_options(const std::vector<std::wstring>& arguments) {
    Options options;
    std::optional<std::string> endpoint;
    auto next = arguments.begin();
    for (; arguments.end() - next >= 2; next += 2) {
        if (*next == L"--wait-endpoint" && !endpoint) {
            endpoint = common::to_utf8(next[1]);
        } else if (*next == L"--child2-log" && !options.child2_log) {
            options.child2_log = next[1];
        } else {
            break;
        }
    }
    if (arguments.end() - next < kShortestPair) return "Error: at least 4 arguments required";

    if (endpoint) {
        options.wait_endpoint = parse_endpoint(*endpoint);
        if (!options.wait_endpoint) return "Error: invalid --wait-endpoint '" + *endpoint + "'";
    }

    const auto separator = std::find(next, arguments.end(), L"--");
    if (separator == next || arguments.end() - separator < 2) {
        return "Error: invalid argument layout, missing binaries or '--'";
    }
    options.first.assign(next, separator);
    options.second.assign(separator + 1, arguments.end());
    return options;
}

}  // namespace twinrun
