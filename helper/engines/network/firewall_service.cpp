#include "helper/engines/network/firewall_service.h"

#include "common/handle.h"

namespace lumrel {

bool firewall_service_runs() {
    const common::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const common::ServiceHandle service(OpenServiceW(manager.get(), L"MpsSvc", SERVICE_QUERY_STATUS));
    SERVICE_STATUS status{};
    return service && QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

}  // namespace lumrel
