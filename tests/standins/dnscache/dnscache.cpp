// Stands in for Windows' DNS client service, "Dnscache", which Wine lacks. Like the real one it accepts the notice
// that its settings have changed; unlike it, it resolves nothing.
#include "tests/standins/service_shell.h"

int wmain() {
    return standin::run_service(L"Dnscache", SERVICE_ACCEPT_PARAMCHANGE);
}
