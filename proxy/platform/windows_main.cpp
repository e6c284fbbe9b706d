#include <vector>

#include "proxy/app/main.h"

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> arguments(argv + 1, argv + argc);
    return drovel::drovel_main(arguments);
}
