#include "helper/service/control/com_security.h"

#include "common/win32.h"

#include <objbase.h>

#include "helper/service/log.h"

namespace helper {

void set_com_security() {
    if (const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED); FAILED(joined)) {
        log("COM could not be initialised: 0x%08lX", static_cast<unsigned long>(joined));
        return;
    }
    // As WMI's clients are shown to do: servers may impersonate the helper to act for it, and authenticate as they
    // choose.
    const HRESULT set = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (FAILED(set)) log("COM security could not be set: 0x%08lX", static_cast<unsigned long>(set));
}

}  // namespace helper
