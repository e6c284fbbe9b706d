// Stands in for "netsh advfirewall firewall": add, delete and show rules, which it keeps where Windows keeps them.
#pragma once

#include <span>

// The words after "firewall"; the process exit code.
int firewall_command(std::span<wchar_t* const> words);
