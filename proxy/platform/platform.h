// What drovel needs of the operating system. Paths and texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ip_address.h"
#include "common/owner.h"

struct evdns_base;

namespace drovel {

// Installs the crash handlers and starts the socket library. Logs why it fails.
bool platform_init();
void platform_cleanup();

// First thing in a new thread.
void prepare_thread_for_crashes();

uint32_t process_id();
int last_error();
bool change_folder(const std::string& path);

// Hands the heap's free pages back to the system, after a burst of short-lived records.
void return_free_memory();

// The signal of Ctrl+Break.
extern const int kBreakSignal;

struct FileTraits {
    static int none() { return -1; }
    static bool holds(int descriptor) { return descriptor >= 0; }
};

void file_close(int descriptor);

// A descriptor of the C library. Others may read, write and delete the file meanwhile.
using File = common::BasicOwner<int, file_close, FileTraits>;

enum class FileMode { read, create };

File file_open(const std::string& path, FileMode mode);

// For reading in a folder that others may write: refused when the file, or a folder on its way from the root, is a
// link, or when the file has a second name, so that a link planted there cannot lead to another file.
File file_open_without_links(const std::string& full_path);
int64_t file_size(const File& file);
std::optional<std::string> file_read_all(const File& file);
bool file_write_all(const File& file, std::string_view bytes);
void file_commit(const File& file);
void file_delete(const std::string& path);

bool is_regular_file(const std::string& path);

// With slashes and without a closing one, and with "." and ".." taken away as text, so that no link is followed;
// nothing when the path does not exist.
std::optional<std::string> existing_full_path(const std::string& path);

void write_standard_output(std::string_view text);
void write_standard_error(std::string_view text);
void write_debugger_output(const std::string& text);

// Waits for input; an empty result is its end.
std::string read_standard_input();

// Nothing when standard input is no pipe, or is closed and empty.
std::optional<size_t> standard_input_waiting();

// The unicast addresses of the interfaces that are up.
std::vector<common::IpAddress> adapter_address_list();

// Adds the computer's name servers to `base`.
bool configure_system_name_servers(evdns_base* base);

// The certificates of the computer's stores as PEM text.
std::string load_system_root_certs();

}  // namespace drovel
