// Stands in for Windows Defender Firewall's service, "MpsSvc", which Wine lacks. It keeps no rules: the netsh
// stand-in does, and answers only while this service runs, as netsh does.
#include "tests/standins/service_shell.h"

int wmain() {
    return standin::run_service(L"MpsSvc");
}
