#include "gui/helperclient/helper_version.h"

#include <bit>

#include "common/format_wide.h"
#include "gui/helperclient/command_info.h"
#include "gui/helperclient/helper_connection.h"
#include "gui/runtime/logger.h"
#include "ipc/helper_service.h"
#include "ipc/payloads.h"

namespace {

std::wstring version_text(const ipc::VersionReply& version) {
    return common::format_wide(L"%d.%d.%d", version.major, version.minor, version.patch);
}

const wchar_t* service_state_name(int state) {
    switch (state) {
        case ipc::kServiceMissing: return L"not installed";
        case SERVICE_STOPPED: return L"stopped";
        case SERVICE_START_PENDING: return L"start pending";
        case SERVICE_STOP_PENDING: return L"stop pending";
        case SERVICE_RUNNING: return L"running";
        case SERVICE_CONTINUE_PENDING: return L"continue pending";
        case SERVICE_PAUSE_PENDING: return L"pause pending";
        case SERVICE_PAUSED: return L"paused";
        default: return L"unknown";
    }
}

HelperVersionCheck describe_version_query_failure(const char* reason) {
    const int state = ipc::query_helper_service();
    const DWORD error = state == ipc::kServiceStateUnknown ? GetLastError() : ERROR_SUCCESS;
    if (state == ipc::kServiceMissing) {
        Logger::print(L"Cannot query helper version: %S; service %s is not installed", reason, ipc::kHelperServiceName);
        return HelperVersionCheck::not_installed;
    }
    Logger::print(L"Cannot query helper version: %S; service %s is %s (scm error %u)", reason, ipc::kHelperServiceName,
                  service_state_name(state), error);
    return HelperVersionCheck::unanswered;
}

// A newer helper differs just as an older one does.
HelperVersionCheck compare_with_required(const ipc::VersionReply& installed) {
    if (installed.protocol != ipc::kProtocolVersion) {
        Logger::print(L"Installed helper speaks IPC protocol %u, required %u", installed.protocol,
                      ipc::kProtocolVersion);
        return HelperVersionCheck::differs;
    }
    const std::wstring version = version_text(installed);
    if (version != required_helper_version()) {
        Logger::print(L"Installed helper version: %s required version: %s", version.c_str(),
                      required_helper_version().c_str());
        return HelperVersionCheck::differs;
    }
    Logger::print(L"Using up-to-date helper version: %s", version.c_str());
    return HelperVersionCheck::up_to_date;
}

}  // namespace

HelperVersionCheck check_helper_version(const std::shared_ptr<HelperConnection>& connection, uint64_t& version) {
    version = 0;
    if (!connection) return describe_version_query_failure("no connection");

    constexpr auto kCommand = ipc::HelperCommand::version;
    const TransactResult result =
        connection->transact(kCommand, {}, command_info(kCommand).timeout, /*cancel_on_timeout=*/false);
    if (result.outcome == TransactOutcome::protocol_error) {
        Logger::print(L"Installed helper does not speak IPC protocol %u; required version %s", ipc::kProtocolVersion,
                      required_helper_version().c_str());
        return HelperVersionCheck::differs;
    }
    if (!result.replied()) return describe_version_query_failure(transact_result_name(result.outcome));

    const auto installed = ipc::decode_payload<ipc::VersionReply>(result.payload);
    if (!result.ok() || !installed) {
        Logger::print(L"Installed helper answered CMD_VERSION with status %u and %u bytes; required version %s",
                      static_cast<unsigned>(result.status), static_cast<unsigned>(result.payload.size()),
                      required_helper_version().c_str());
        return HelperVersionCheck::differs;
    }
    version = std::bit_cast<uint64_t>(*installed);
    return compare_with_required(*installed);
}

std::wstring required_helper_version() {
    return version_text(ipc::kHelperVersion);
}
