// haltmere, the kill switch: once armed, it deletes the default routes that would carry traffic past the tunnel.
//
//   haltmere [--tunnel pattern [--uplink adapter]] [--record path] [exception address ...]
#include "common/utf.h"
#include "killswitch/program.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) arguments.push_back(common::to_utf8(argv[index]));
    return killswitch::run_program(arguments);
}
