#include "helper/engines/network/dns_client.h"

#include "common/handle.h"

namespace lumrel {

bool tell_dns_client() {
    const common::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const common::ServiceHandle service(OpenServiceW(manager.get(), L"Dnscache", SERVICE_PAUSE_CONTINUE));
    SERVICE_STATUS status;
    return service && ControlService(service.get(), SERVICE_CONTROL_PARAMCHANGE, &status);
}

void flush_dns_cache() {
    const common::Module dns_library(LoadLibraryExW(L"dnsapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    BOOL(WINAPI * flush_cache)() = nullptr;
    if (dns_library && common::load_function(dns_library.get(), "DnsFlushResolverCache", flush_cache)) flush_cache();
}

}  // namespace lumrel
