// The WinDivert filter that captures what the redirect services want, and their listeners' replies.
#pragma once

#include "proxy/config/service.h"

namespace drovel {

// Nothing, after an error line, when a rule's family is not its listener's.
std::optional<std::string> build_filter(const std::list<service>& services);

}  // namespace drovel
