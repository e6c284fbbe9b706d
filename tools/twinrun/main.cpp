// twinrun runs two programs as one pair: when either ends, or twinrun is told to stop, both end.
//
//   twinrun [--wait-endpoint address:port] [--child2-log file] program1 [arguments] -- program2 [arguments]
#include "common/console.h"
#include "tools/twinrun/pair.h"

int wmain(int argc, wchar_t** argv) {
    const auto parsed = twinrun::parse_options({argv + 1, argv + argc});
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        common::print_line(*error, stderr);
        return 1;
    }
    return static_cast<int>(twinrun::Pair(std::get<twinrun::Options>(parsed)).run());
}
