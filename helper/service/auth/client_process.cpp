#include "helper/service/auth/client_process.h"

#include <bit>

#include "helper/service/log.h"

namespace helper {

ClientProcess open_client_process(const ClientIdentity& client, Client whose_lines) {
    common::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, client.pid));
    if (!process) {
        log_for(whose_lines, "peer auth: refusing pid %u, cannot open it: %lu", client.pid, GetLastError());
        return {};
    }
    FILETIME created, exited, in_kernel, in_user;
    if (!GetProcessTimes(process.get(), &created, &exited, &in_kernel, &in_user)) {
        log_for(whose_lines, "peer auth: refusing pid %u, no creation time: %lu", client.pid, GetLastError());
        return {};
    }
    const auto created_at = std::bit_cast<uint64_t>(created);
    if (created_at > client.connected_at) {
        log_for(whose_lines, "peer auth: refusing pid %u, it started after the connection did (process id reuse)",
                client.pid);
        return {};
    }
    return {std::move(process), created_at};
}

lumrel::user_rights client_rights(const ClientIdentity& client) {
    const ClientProcess process = open_client_process(client, Client::own);
    common::Handle primary;
    common::Handle impersonation;
    if (process.handle && !(OpenProcessToken(process.handle.get(), TOKEN_DUPLICATE, primary.put()) &&
                            DuplicateToken(primary.get(), SecurityImpersonation, impersonation.put()))) {
        log("cannot take the rights of pid %u: %lu", client.pid, GetLastError());
    }
    return lumrel::rights_of_token(std::move(impersonation));
}

}  // namespace helper
