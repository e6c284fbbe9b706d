// One run of OpenVPN as tunshim's child, from its start to its end.
#pragma once

#include <string>
#include <vector>

#include "common/process.h"
#include "common/stop_window.h"

namespace tunshim {

class OpenVpnRun {
public:
    OpenVpnRun();

    // False when a step failed, or when OpenVPN ended with an error without having been told to stop.
    bool run(const std::vector<std::wstring>& arguments);

private:
    bool create_invisible_window();
    bool launch_openvpn_child(std::vector<std::wstring> arguments, HANDLE output);
    bool wait_for_openvpn(HANDLE output);
    void stop_on_request();
    void abandon_openvpn();

    common::Process openvpn_;
    bool stop_requested_ = false;
    common::StopWindow window_;
};

}  // namespace tunshim
