#include "helper/service/helper_main.h"

#include <cstdio>

#include "common/crash_handler.h"
#include "common/text.h"
#include "common/utf.h"
#include "helper/service/control/administration.h"
#include "helper/service/control/console_mode.h"
#include "helper/service/control/service_dacl.h"
#include "helper/service/control/service_entry.h"
#include "helper/service/selftest/selftest.h"

namespace helper {
namespace {

template <auto first, auto second>
bool run_both() {
    const bool first_succeeded = first();
    return second() && first_succeeded;
}

struct CommandWord {
    std::string_view word;
    bool (*run)();
};

constexpr CommandWord kCommandWords[] = {
    {"install", run_both<install_service, set_service_dacl>},
    {"reinstall", reinstall_service},
    {"start", start_service_cmd},
    {"dacl", set_service_dacl},
    {"stop", stop_service_cmd},
    {"query", query_service_config},
    {"describe", describe_service},
    {"disable", disable_service},
    {"enable", enable_service},
    {"delete", run_both<stop_service_cmd, delete_service>},
    {"helperapp", run_helperapp},
    {"-selftest-ownership", ownership_selftest},
    {"-selftest-framing", framing_selftest},
};

bool run_word(std::string_view word) {
    for (const CommandWord& known : kCommandWords) {
        if (common::equals_ignoring_case(word, known.word)) return known.run();
    }
    return run_service_dispatcher();
}

}  // namespace

void helper_main(std::wstring_view command_word, const lumrel::engine_ops& engines) {
    CCrashHandler::install_crash_handlers();
    CCrashHandler::install_thread_crash_handlers();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    lumrel::lumrel_set_engine_ops(engines);

    // Not by returning: threads that a teardown abandoned must be gone before static objects are destroyed.
    ExitProcess(run_word(common::to_utf8(command_word)) ? 0 : 1);
}

}  // namespace helper
