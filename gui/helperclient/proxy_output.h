// Where the proxy code reports. In the -configproxy mode the helper service reads standard output into its log.
#pragma once

// Writes the formatted text and a line feed to standard output, as UTF-8.
void print_proxy_line(const wchar_t* format, ...);

// The same, and the line also goes to the program's log when there is one.
void log_proxy_error(const wchar_t* format, ...);
