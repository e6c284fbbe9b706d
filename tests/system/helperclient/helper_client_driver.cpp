// The GUI's helper client and uninstallation without the windows. Each line of standard input is a command and an
// optional argument, and gets one line of output. The log goes to lumrel.log, as in the GUI.
#include <iostream>

#include "common/utf.h"
#include "common/win32.h"
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/uninstall.h"
#include "gui/runtime/logger.h"
#include "gui/settings/lifecycle.h"
#include "tests/unit/support/runtime_fixture.h"

namespace {

std::string describe(const InstallationInfo& info) {
    return common::to_utf8(info.folder + L'|' + info.product_code + L'|' + info.display_name + L'|' +
                           info.cached_installer);
}

std::string run(HelperApp& helper, const std::string& command, const std::string& argument) {
    using std::to_string;
    if (command == "initialize") return to_string(helper.initialize());
    if (command == "shutdown") return to_string(helper.shutdown());
    if (command == "add_config") return helper.add_config(common::to_wide(argument), ipc::ConnectionKind::xray);
    if (command == "get_remotes") return common::to_utf8(helper.get_remotes(argument).text);
    if (command == "set_auth") return to_string(helper.set_auth(argument, "user", "password"));
    if (command == "remove_config") return to_string(helper.remove_config(argument));
    if (command == "ping") return to_string(helper.ping_host(argument, 0, "").value_or(ipc::PingReply{}).loss_percent);
    if (command == "installation") return describe(find_cached_installer());
    if (command == "start_uninstaller") return to_string(start_uninstaller(find_cached_installer()));
    if (command == "cleanup") return to_string(run_cleanup_script(find_cached_installer()));
    if (command == "process_id") return to_string(GetCurrentProcessId());

    if (command == "probe") {
        helper.request_probe();
    } else if (command == "skip_seconds") {
        test::skip_time(std::chrono::seconds(std::stoi(argument)));
    } else {
        throw std::invalid_argument(command);
    }
    return "";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && argv[1] == std::wstring_view(L"-uninstallafter")) {
        run_msi_uninstall(argv[3]);
        return 0;
    }

    test::start_runtime();
    Logger::instance()->enable_file_logging();
    register_setting_defaults();
    const auto helper = HelperApp::create({});
    for (std::string line; std::getline(std::cin, line);) {
        const size_t blank = line.find(' ');
        std::cout << run(*helper, line.substr(0, blank), blank == line.npos ? "" : line.substr(blank + 1)) << std::endl;
    }
    ExitProcess(0);
}
