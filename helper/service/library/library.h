// The connection library as a whole: its start, its settings and its clean-up.
// One operation runs at a time, under the service's library lock; only lumrel_cancel_start runs beside it.
#pragma once

#include <string>
#include <string_view>

#include "helper/service/library/files.h"

namespace lumrel {

// Every entry point calls it; only the first call acts.
void lumrel_init();

// Stops everything, undoes the network settings and closes the log file. The settings below stay.
void lumrel_cleanup();

// Needs a folder that the caller can write. Stops every configuration and sweeps what earlier runs left there.
bool lumrel_set_tmp_dir(const std::string& path, const user_rights& caller);

// The folder for pid files, engine logs and saved network state, with forward slashes. The user can write it.
std::string tmp_dir();
std::string tmp_path(std::string_view file_name);

// 0 is no limit.
void lumrel_set_max_connections(uint32_t count);
uint32_t max_connections();

// Each is empty until a client has sent it. The service has checked folder and signature before.
struct program_paths {
    std::string openvpn;  // tunshim
    std::string drovel;
    std::string xray;
    std::string haltmere;
    std::string cfgproxy;  // the GUI
};

const program_paths& programs();

bool lumrel_verify_openvpn(const std::string& path);
bool lumrel_verify_drovel(const std::string& path);
bool lumrel_verify_xray(const std::string& path);
bool lumrel_verify_haltmere(const std::string& path);
bool lumrel_verify_cfgproxy(const std::string& path);

}  // namespace lumrel
