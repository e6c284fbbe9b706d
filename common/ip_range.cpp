#include "common/ip_range.h"

#include "common/text.h"

namespace common {

std::optional<IpRange> IpRange::parse(std::string_view text) {
    const size_t slash = text.find('/');
    const auto address = IpAddress::parse(text.substr(0, slash));
    if (!address) return std::nullopt;
    if (slash == std::string_view::npos) return of(*address);

    const std::string_view digits = text.substr(slash + 1);
    const auto length = parse_integer<uint8_t>(digits);
    if (!length || *length > address->bit_count() || (digits.size() > 1 && digits.starts_with('0')))
        return std::nullopt;
    return IpRange{*address, *length};
}

}  // namespace common
