// The public root certificates that the programs trust, built in from Debian's ca-certificates.
#pragma once

#include <string_view>

namespace common {

// PEM text.
std::string_view ca_bundle();

}  // namespace common
