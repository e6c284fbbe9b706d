#include "helper/service/control/service_dacl.h"

#include "common/handle.h"

#include <aclapi.h>

#include <cstdio>
#include <vector>

#include "ipc/access_entry.h"
#include "ipc/helper_service.h"

namespace helper {
namespace {

// The numbers appear in the error text.
enum class Step {
    open_manager = 339,
    open_service = 344,
    measure_descriptor = 358,
    read_descriptor = 370,
    read_dacl = 380,
    initialise_descriptor = 435,
    set_dacl = 439,
    write_dacl = 445,
};

bool fail_at(Step step) {
    std::printf("DACL error at %d\n", static_cast<int>(step));
    return false;
}

bool merge_entries(PACL existing, common::LocalMemory<PACL>& merged) {
    ipc::Bytes users = ipc::well_known_sid(WinAuthenticatedUserSid);
    ipc::Bytes everyone = ipc::well_known_sid(WinWorldSid);
    if (users.empty() || everyone.empty()) {
        std::printf("AllocateAndInitializeSid Error %lu\n", GetLastError());
        return false;
    }
    EXPLICIT_ACCESSW entries[] = {
        ipc::access_entry(users, SET_ACCESS, READ_CONTROL | SERVICE_START | SERVICE_QUERY_STATUS),
        ipc::access_entry(everyone, REVOKE_ACCESS, 0),
    };
    const DWORD error = SetEntriesInAclW(std::size(entries), entries, existing, merged.put());
    if (error != ERROR_SUCCESS) std::printf("SetEntriesInAcl error %lu\n", error);
    return error == ERROR_SUCCESS;
}

bool write_dacl(SC_HANDLE service, PACL dacl) {
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION))
        return fail_at(Step::initialise_descriptor);
    if (!SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE)) return fail_at(Step::set_dacl);
    return SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, &descriptor) || fail_at(Step::write_dacl);
}

}  // namespace

bool set_service_dacl() {
    const common::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return fail_at(Step::open_manager);
    const common::ServiceHandle service(OpenServiceW(manager.get(), ipc::kHelperServiceName, READ_CONTROL | WRITE_DAC));
    if (!service) return fail_at(Step::open_service);

    std::vector<BYTE> descriptor(1);  // the call refuses a null buffer even to measure
    DWORD size = 0;
    if (!QueryServiceObjectSecurity(service.get(), DACL_SECURITY_INFORMATION, descriptor.data(), 0, &size) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return fail_at(Step::measure_descriptor);
    }
    descriptor.resize(size);
    if (!QueryServiceObjectSecurity(service.get(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) {
        return fail_at(Step::read_descriptor);
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL existing = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.data(), &present, &existing, &defaulted)) return fail_at(Step::read_dacl);

    common::LocalMemory<PACL> merged;
    if (!merge_entries(existing, merged) || !write_dacl(service.get(), merged.get())) return false;
    std::printf("Service DACL updated successfully\n");
    return true;
}

}  // namespace helper
