// The pieces of the access lists on the helper's pipe and service.
#pragma once

#include "common/win32.h"

#include <accctrl.h>

#include "ipc/frame.h"

namespace ipc {

// Empty on failure.
inline Bytes well_known_sid(WELL_KNOWN_SID_TYPE type) {
    Bytes sid(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    return CreateWellKnownSid(type, nullptr, sid.data(), &size) ? sid : Bytes();
}

// The entry points into `sid`.
inline EXPLICIT_ACCESSW access_entry(Bytes& sid, ACCESS_MODE mode, DWORD access,
                                     TRUSTEE_TYPE type = TRUSTEE_IS_WELL_KNOWN_GROUP) {
    EXPLICIT_ACCESSW entry{access, mode, NO_INHERITANCE};
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = type;
    entry.Trustee.ptstrName = reinterpret_cast<wchar_t*>(sid.data());
    return entry;
}

}  // namespace ipc
