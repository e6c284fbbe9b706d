#include "helper/service/library/log_file.h"

#include <atomic>
#include <memory>

#include "common/file.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

std::atomic<uint64_t> fresh_log_files = 0;

}  // namespace

bool lumrel_set_log_file(const std::string& path, log_opening opening, const user_rights& caller) {
    lumrel_close_log_file();

    // The caller's own rights decide, so a profile that is redirected through a link may be followed.
    const auto file = std::make_shared<common::Handle>(caller({.path = path,
                                                               .access = GENERIC_READ | GENERIC_WRITE,
                                                               .disposition = OPEN_ALWAYS,
                                                               .flags = FILE_FLAG_WRITE_THROUGH,
                                                               .follow_links = true}));
    // A pipe or a device could block every thread that logs.
    if (!*file || GetFileType(file->get()) != FILE_TYPE_DISK) return false;
    const bool positioned = opening == log_opening::truncate ? SetEndOfFile(file->get())
                                                             : SetFilePointerEx(file->get(), {}, nullptr, FILE_END);
    if (!positioned) return false;
    file_set_normal_attributes(file->get());
    if (opening == log_opening::truncate) ++fresh_log_files;

    set_log_sink([file](std::string_view line) {
        common::write_all(file->get(), line);
        FlushFileBuffers(file->get());
    });
    lumrel_log(kVerbose, "Using log file %s", path.c_str());
    return true;
}

void lumrel_close_log_file() {
    set_log_sink({});
}

uint64_t lumrel_log_file_starts() {
    return fresh_log_files;
}

}  // namespace lumrel
