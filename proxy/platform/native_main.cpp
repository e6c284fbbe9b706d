#include <vector>

#include "common/utf.h"
#include "proxy/app/main.h"

int main(int argc, char** argv) {
    std::vector<std::wstring> arguments;
    for (int index = 1; index < argc; ++index) arguments.push_back(common::to_wide(argv[index]));
    return drovel::drovel_main(arguments);
}
