#include "tools/tunshim/openvpn_run.h"

#include "common/command_line.h"
#include "common/console.h"
#include "common/format.h"
#include "common/program_path.h"
#include "tools/tunshim/output_forwarder.h"

namespace tunshim {
namespace {

using common::format;
using common::print_line;

constexpr DWORD kFirstToShutDown = 0x3FF;
constexpr DWORD kTerminationLimitMs = 5000;

}  // namespace

OpenVpnRun::OpenVpnRun() : window_([this](common::StopCause) { stop_on_request(); }) {}

bool OpenVpnRun::run(const std::vector<std::wstring>& arguments) {
    const bool has_window = create_invisible_window();
    if (!has_window) print_line("Failed to create background message pump");
    if (!SetProcessShutdownParameters(kFirstToShutDown, SHUTDOWN_NORETRY)) {
        print_line("Failed to prioritize Tunshim for shutdown");
    }

    common::Pipe pipe = common::create_child_pipe(common::PipeUse::child_output);
    if (!pipe) {
        print_line("Failed to create pipe");
        print_line("Failed to create pipe for child process");
        return false;
    }

    print_line("Launching openvpn");
    if (!launch_openvpn_child(arguments, pipe.child_end.get())) {
        print_line(format("Launching openvpn failed: %lu", GetLastError()));
        return false;
    }
    pipe.child_end.reset();  // so that the pipe ends with OpenVPN
    return wait_for_openvpn(pipe.parent_end.get()) && has_window;
}

bool OpenVpnRun::create_invisible_window() {
    using Outcome = common::StopWindow::Outcome;
    const Outcome outcome = window_.create(L"Tunshim");
    if (outcome == Outcome::class_failed) print_line(format("Failed to register window class: %lu", GetLastError()));
    if (outcome == Outcome::window_failed) print_line(format("Failed to create invisible window: %lu", GetLastError()));
    return outcome == Outcome::created;
}

bool OpenVpnRun::launch_openvpn_child(std::vector<std::wstring> arguments, HANDLE output) {
    const std::wstring program = common::sibling_path(L"com.zembric.openvpn.exe");
    if (program.empty()) {
        print_line("Failed to locate openvpn next to the wrapper");
        return false;
    }
    arguments.insert(arguments.begin(), program);
    arguments.insert(arguments.end(), {L"--windows-driver", L"wintun"});
    openvpn_ = common::start_process(
        {.program = program, .command_line = common::build_command_line(arguments), .output = output});
    return static_cast<bool>(openvpn_);
}

bool OpenVpnRun::wait_for_openvpn(HANDLE output) {
    {
        const OutputForwarder forwarder(output);
        if (!forwarder) {
            print_line("tunshim: failed to start the pipe reader, OpenVPN output is not forwarded");
            abandon_openvpn();
            return false;
        }
        common::WaitResult result;
        do {
            result = window_.wait({openvpn_.handle.get()});
        } while (result.kind == common::WaitResult::messages_served);
        if (result.kind != common::WaitResult::signalled) {
            print_line(format("tunshim: unexpected failure %lu, terminating openvpn", GetLastError()));
            abandon_openvpn();
            return false;
        }
    }
    print_line("tunshim: normal openvpn shutdown");
    DWORD exit_code = 1;
    GetExitCodeProcess(openvpn_.handle.get(), &exit_code);
    return exit_code == 0 || stop_requested_;
}

void OpenVpnRun::stop_on_request() {
    if (openvpn_ && TerminateProcess(openvpn_.handle.get(), 1)) stop_requested_ = true;
}

void OpenVpnRun::abandon_openvpn() {
    TerminateProcess(openvpn_.handle.get(), 1);
    WaitForSingleObject(openvpn_.handle.get(), kTerminationLimitMs);
}

}  // namespace tunshim
