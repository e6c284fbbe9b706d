// Where the GUI keeps its files, and operations on paths. Windows only.
#pragma once

#include <string>

// Each is empty when it cannot be determined; test for that before appending a file name.
std::wstring get_app_data_folder();   // <roaming>\lumrel\Morvane
std::wstring get_logs_folder();       // <application data>\logs, created when missing
std::wstring get_config_folder();     // <temporary>\lumrel\Morvane\config
std::wstring get_trace_folder();      // <temporary>\lumrel\Morvane\trace
std::wstring get_exe_folder();        // ends in a backslash
std::wstring get_user_temp_folder();  // ends in a backslash

// The folder, a backslash unless it ends in one, and the name. Empty when the folder is, so that an unknown folder
// never turns into a relative or rooted path: all file operations refuse an empty path.
std::wstring path_in(const std::wstring& folder, const std::wstring& name);

struct PathParts {
    std::wstring folder;  // with its closing separator
    std::wstring file_name;
};
PathParts split_path(const std::wstring& path);

// True when the folder exists afterwards. Always sets the thread's last error.
bool create_directory_tree(const std::wstring& path);

bool path_exists(const std::wstring& path);
bool path_exists_ex(const std::wstring& path, bool* is_directory);
bool delete_file(const std::wstring& path);
bool delete_folder_tree(const std::wstring& path);

// Replaces an existing target, and copies across volumes.
bool move_file(const std::wstring& from, const std::wstring& to);

// Creates an empty file with a new name and the extension (given without its dot). Returns the name without the
// folder, or an empty string.
std::wstring create_temp_file(const std::wstring& folder, const std::wstring& extension);
