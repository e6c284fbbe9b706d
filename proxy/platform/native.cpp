// The platform of the Linux builds, which exist for sanitizers, fuzzers and benchmarks.
#include <event2/dns.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <malloc.h>
#include <net/if.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <vector>

#include "common/text.h"
#include "proxy/net/socket.h"
#include "proxy/platform/platform.h"

namespace drovel {
namespace {

bool write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(descriptor, bytes.data(), bytes.size());
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

std::optional<std::string> read_some(int descriptor) {
    std::array<char, 4096> bytes;
    const ssize_t count = read(descriptor, bytes.data(), bytes.size());
    if (count < 0) return std::nullopt;
    return std::string(bytes.data(), static_cast<size_t>(count));
}

}  // namespace

const int kBreakSignal = SIGQUIT;

bool platform_init() {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void platform_cleanup() {
    std::signal(SIGPIPE, SIG_DFL);
}

// The sanitizers report a crash in any thread.
void prepare_thread_for_crashes() {}

uint32_t process_id() {
    return static_cast<uint32_t>(getpid());
}

int last_error() {
    return errno;
}

bool change_folder(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

void return_free_memory() {
    malloc_trim(0);
}

void file_close(int descriptor) {
    close(descriptor);
}

File file_open(const std::string& path, FileMode mode) {
    return File(open(path.c_str(), O_CLOEXEC | (mode == FileMode::read ? O_RDONLY : O_RDWR | O_CREAT | O_TRUNC), 0644));
}

// Each folder is opened from the one above it, so that none can be swapped for a link between check and use.
File file_open_without_links(const std::string& full_path) {
    if (!full_path.starts_with('/')) return {};
    const std::vector<std::string_view> names = common::split(std::string_view(full_path).substr(1), '/');
    struct stat status;
    File folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (size_t index = 0; folder && index + 1 < names.size(); ++index) {
        const std::string name(names[index]);
        folder = File(openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder && (fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode))) return {};
    }
    if (!folder) return {};
    File file(openat(folder.get(), std::string(names.back()).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink > 1) return {};
    return file;
}

int64_t file_size(const File& file) {
    struct stat status;
    return fstat(file.get(), &status) == 0 ? status.st_size : 0;
}

std::optional<std::string> file_read_all(const File& file) {
    std::string bytes;
    while (const auto piece = read_some(file.get())) {
        if (piece->empty()) return bytes;
        bytes += *piece;
    }
    return std::nullopt;
}

bool file_write_all(const File& file, std::string_view bytes) {
    return write_all(file.get(), bytes);
}

void file_commit(const File& file) {
    fsync(file.get());
}

void file_delete(const std::string& path) {
    unlink(path.c_str());
}

bool is_regular_file(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<std::string> existing_full_path(const std::string& path) {
    std::error_code failure;
    const std::filesystem::path folder = path.starts_with('/') ? "/" : std::filesystem::current_path(failure);
    if (failure) return std::nullopt;  // the working folder has been deleted
    const std::string absolute = folder.string() + "/" + path;
    std::vector<std::string_view> kept;
    for (const std::string_view name : common::split(absolute, '/')) {
        if (name == ".." && !kept.empty()) kept.pop_back();
        if (!name.empty() && name != "." && name != "..") kept.push_back(name);
    }
    std::string full;
    for (const std::string_view name : kept) full.append("/").append(name);
    if (full.empty()) full = "/";
    struct stat status;
    if (stat(full.c_str(), &status) != 0) return std::nullopt;
    return full;
}

void write_standard_output(std::string_view text) {
    write_all(STDOUT_FILENO, text);
}

void write_standard_error(std::string_view text) {
    write_all(STDERR_FILENO, text);
}

// A debugger here reads standard error.
void write_debugger_output(const std::string&) {}

std::string read_standard_input() {
    return read_some(STDIN_FILENO).value_or("");
}

std::optional<size_t> standard_input_waiting() {
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) return std::nullopt;
    pollfd state{STDIN_FILENO, POLLIN, 0};
    int count = 0;
    if (poll(&state, 1, 0) < 0 || ioctl(STDIN_FILENO, FIONREAD, &count) != 0) return std::nullopt;
    if (count == 0 && (state.revents & POLLHUP)) return std::nullopt;
    return count;
}

std::vector<common::IpAddress> adapter_address_list() {
    std::vector<common::IpAddress> addresses;
    common::Owner<ifaddrs*, freeifaddrs> interfaces;
    if (getifaddrs(interfaces.put()) != 0) return addresses;
    for (const ifaddrs* entry = interfaces.get(); entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP)) continue;
        if (const auto address = from_native(entry->ifa_addr)) addresses.push_back(address->ip);
    }
    return addresses;
}

bool configure_system_name_servers(evdns_base* base) {
    return evdns_base_resolv_conf_parse(base, DNS_OPTION_NAMESERVERS, "/etc/resolv.conf") == 0;
}

std::string load_system_root_certs() {
    const char* chosen = getenv(X509_get_default_cert_file_env());
    const File bundle = file_open(chosen ? chosen : X509_get_default_cert_file(), FileMode::read);
    return file_read_all(bundle).value_or("");
}

}  // namespace drovel
