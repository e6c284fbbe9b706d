// The -configproxy mode, in which the helper service runs this program to change the signed-in user's proxy.
#pragma once

// `arguments` begin with the word "-configproxy" itself. Reports on standard output and returns the exit code.
int run_proxy_config_command(int count, const wchar_t* const* arguments);
