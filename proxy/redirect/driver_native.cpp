// WinDivert exists only on Windows, so a redirect service cannot start in the Linux builds.
#include "proxy/base/log.h"
#include "proxy/redirect/driver.h"

namespace drovel {

std::optional<WinDivertLibrary> load_windivert() {
    log_error(nullptr, "Failed to load WinDivert.dll");
    return std::nullopt;
}

void unload_windivert() {}

}  // namespace drovel
