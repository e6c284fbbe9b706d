#include "ipc/helper_pipe.h"

#include <aclapi.h>

#include "common/safe_file.h"
#include "ipc/access_entry.h"
#include "ipc/last_error.h"

namespace ipc {
namespace {

constexpr DWORD kDefaultTimeoutMs = 200;

common::LocalMemory<PACL> pipe_access_list() {
    Bytes system = well_known_sid(WinLocalSystemSid);
    Bytes users = well_known_sid(WinAuthenticatedUserSid);
    Bytes own = current_user_sid();
    if (system.empty() || users.empty() || own.empty()) return {};

    std::vector entries = {access_entry(system, GRANT_ACCESS, FILE_ALL_ACCESS)};
    if (!EqualSid(own.data(), system.data())) {
        entries.push_back(access_entry(own, GRANT_ACCESS, FILE_ALL_ACCESS, TRUSTEE_IS_USER));
    }
    entries.push_back(access_entry(users, GRANT_ACCESS, kHelperPipeClientAccess));

    common::LocalMemory<PACL> list;
    SetLastError(SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, list.put()));
    return list;
}

}  // namespace

const wchar_t* helper_pipe_name() {
    return LR"(\\.\pipe\lumrelhelper)";
}

common::Handle create_helper_pipe_instance(bool first) {
    LastError error;
    const common::LocalMemory<PACL> list = pipe_access_list();
    SECURITY_DESCRIPTOR descriptor;
    if (!list || !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, list.get(), FALSE)) {
        return error.keep(common::Handle());
    }

    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    const DWORD open_mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    const DWORD pipe_mode = PIPE_TYPE_MESSAGE | PIPE_REJECT_REMOTE_CLIENTS;  // blocking, and read as bytes
    const HANDLE pipe = CreateNamedPipeW(helper_pipe_name(), open_mode, pipe_mode, PIPE_UNLIMITED_INSTANCES,
                                         kMaxFrameSize, kMaxFrameSize, kDefaultTimeoutMs, &attributes);
    return error.keep(common::Handle(pipe));
}

Bytes process_user_sid(HANDLE process) {
    return common::account_sid_of(process);
}

Bytes current_user_sid() {
    return process_user_sid(GetCurrentProcess());
}

}  // namespace ipc
