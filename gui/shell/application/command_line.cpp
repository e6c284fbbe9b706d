#include "gui/shell/application/command_line.h"

#include <algorithm>

#include "common/handle.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/helperclient/proxy_config_command.h"
#include "gui/helperclient/uninstall.h"
#include "gui/shell/main_window/tasks.h"

namespace {

constexpr DWORD kPredecessorLimitMs = 120'000;
constexpr int kFailed = 1;
constexpr int kNotInThisBuild = 3;

constexpr std::string_view kDeveloperSwitches[] = {"-netsim", "-apiurl=", "-username=", "-password=", "-dumpconfig="};

void wait_for_process_exit(const wchar_t* id) {
    const common::Handle process(OpenProcess(SYNCHRONIZE, FALSE, std::wcstol(id, nullptr, 10)));
    if (process) WaitForSingleObject(process.get(), kPredecessorLimitMs);
}

bool is_developer_switch(std::string_view word) {
    return std::ranges::any_of(kDeveloperSwitches,
                               [word](std::string_view prefix) { return word.starts_with(prefix); });
}

}  // namespace

StartRequest parse_command_line(std::span<wchar_t* const> arguments) {
    StartRequest request;
    for (; !arguments.empty(); arguments = arguments.subspan(1)) {
        const std::string word = common::lower(common::to_utf8(arguments.front()));
        if (word == "-revertproxy" || word == "-removefxext") return {kFailed};
        if (is_developer_switch(word)) return {kNotInThisBuild};
        if (word == "-configproxy")
            return {run_proxy_config_command(static_cast<int>(arguments.size()), arguments.data())};
        if (word == "-uninstallafter" && arguments.size() > 2) {
            wait_for_process_exit(arguments[1]);
            return {run_msi_uninstall(arguments[2]) ? 0 : kFailed};
        }
        if (word == "-relaunchafter" && arguments.size() > 1) {
            arguments = arguments.subspan(1);
            wait_for_process_exit(arguments.front());
        } else if (const auto task = task_command_id(word)) {
            request.task = task;
        }
    }
    return request;
}
