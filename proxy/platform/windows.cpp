// The process, the network and the certificate stores on Windows.
#include "common/win32.h"

#include <wincrypt.h>

#include <event2/dns.h>
#include <event2/thread.h>

#include <malloc.h>

#include <csignal>

#include "common/adapter_list.h"
#include "common/crash_handler.h"
#include "common/socket.h"
#include "common/text.h"
#include "common/utf.h"
#include "proxy/base/log.h"
#include "proxy/base/state.h"
#include "proxy/platform/platform.h"
#include "proxy/tls/context.h"

namespace drovel {
namespace {

constexpr size_t kLongestDumpPath = 255;
constexpr ULONG kShortestLifetimeSeconds = 2;

std::optional<common::Winsock> winsock;

std::optional<std::string> folder_of(const std::string& path) {
    const size_t separator = path.find_last_of("/\\:");
    return existing_full_path(separator == std::string::npos ? "." : path.substr(0, separator + 1));
}

// Dumps are written beside the log or not at all.
void install_crash_handler() {
    CCrashHandler::install_crash_handlers();
    CCrashHandler::install_thread_crash_handlers();
    for (const int request_to_stop : {SIGINT, SIGTERM}) std::signal(request_to_stop, SIG_DFL);

    const auto folder = settings.log_path ? folder_of(*settings.log_path) : std::nullopt;
    const std::wstring path = common::to_wide(folder.value_or("")) + L"//com.zembric.drovel.dmp";
    if (!folder || path.size() > kLongestDumpPath || !CCrashHandler::set_dump_path(path)) CCrashHandler::omit_dumps();
}

void close_store(HCERTSTORE store) {
    CertCloseStore(store, 0);
}

}  // namespace

const int kBreakSignal = SIGBREAK;

bool platform_init() {
    install_crash_handler();
    if (winsock.emplace().error() != 0) return log_failure("Can't initialize Winsocks 2.2");
    evthread_use_windows_threads();
    return true;
}

void platform_cleanup() {
    winsock.reset();
}

void prepare_thread_for_crashes() {
    CCrashHandler::install_thread_crash_handlers();
}

uint32_t process_id() {
    return GetCurrentProcessId();
}

void return_free_memory() {
    _heapmin();
}

int last_error() {
    return static_cast<int>(GetLastError());
}

std::vector<common::IpAddress> adapter_address_list() {
    std::vector<common::IpAddress> addresses;
    const common::AdapterList adapters(AF_UNSPEC,
                                       GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_ANYCAST);
    for (const IP_ADAPTER_ADDRESSES* adapter : adapters) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        for (const auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const auto address = common::to_ip_address(unicast->Address.lpSockaddr);
            if (address && unicast->ValidLifetime > kShortestLifetimeSeconds) addresses.push_back(*address);
        }
    }
    return addresses;
}

bool configure_system_name_servers(evdns_base* base) {
    return evdns_base_config_windows_nameservers(base) == 0;
}

std::string load_system_root_certs() {
    std::string pem;
    unsigned count = 0;
    for (const char* name : {"MY", "CA", "ROOT", "SPC"}) {
        const common::Owner<HCERTSTORE, close_store> store(CertOpenSystemStoreA(0, name));
        if (!store) {
            log_error(nullptr, "Failed to open cert store %s", name);
            continue;
        }
        for (PCCERT_CONTEXT each = nullptr; (each = CertEnumCertificatesInStore(store.get(), each)); ++count) {
            const std::string text = der_to_pem(common::as_text({each->pbCertEncoded, each->cbCertEncoded}));
            if (text.empty()) log_error(nullptr, "Failed to load certificate from store %s", name);
            pem += text;
        }
    }
    log_always(nullptr, "Loaded %u system certificates", count);
    return pem;
}

}  // namespace drovel
