// How the program names itself to web servers.
#pragma once

#include <string>

// For example "Windows 10.0.19045".
std::string windows_version_string();

// For example "com.zembric.lumrel/1.48.0 (Windows 10.0.19045)".
std::string make_user_agent();
