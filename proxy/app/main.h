// drovel, the proxy that carries Sirrow and Shadowsocks connections.
#pragma once

#include <span>
#include <string>

namespace drovel {

// Takes the arguments behind the program's name. The exit code is 0 once the event loop has run, else 1.
int drovel_main(std::span<const std::wstring> arguments);

}  // namespace drovel
