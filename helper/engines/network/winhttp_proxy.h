// The machine-wide proxy of the programs that use WinHTTP, changed with netsh. An administrator's is left alone.
#pragma once

#include <string>

namespace lumrel {

void set_winhttp_proxy(const std::string& host_and_port);
void reset_winhttp_proxy();

}  // namespace lumrel
