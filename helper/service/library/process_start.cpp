#include "helper/service/library/process_start.h"

#include "common/utf.h"
#include "helper/service/library/log.h"

namespace lumrel {

std::vector<start_record> start_attempts(bool want_output, bool as_user, bool show_window) {
    const DWORD flags = CREATE_SUSPENDED | (show_window ? 0 : CREATE_NO_WINDOW);
    if (!as_user) {
        const start_record own{.output = want_output, .flags = want_output ? flags : flags | CREATE_NEW_PROCESS_GROUP};
        return {own};
    }
    const start_record without_output{.desktop = kUserDesktop,
                                      .user_environment = true,
                                      .flags = flags | CREATE_BREAKAWAY_FROM_JOB | CREATE_UNICODE_ENVIRONMENT};
    if (!want_output) return {without_output};
    start_record with_output = without_output;
    with_output.output = true;
    return {with_output, without_output};
}

std::optional<start_record> start_first_that_works(std::span<const start_record> attempts, const start_step& start,
                                                   const std::wstring& program, DWORD& error) {
    std::optional<DWORD> output_refused;
    for (const start_record& attempt : attempts) {
        error = start(attempt);
        if (error != NO_ERROR) {
            if (attempt.output) output_refused = error;
            continue;
        }
        if (output_refused && !attempt.output) {
            lumrel_log(kOrdinary, "\"%s\" was refused its output pipe (error %lu), so its output could not be read",
                       common::to_utf8(program).c_str(), *output_refused);
        }
        return attempt;
    }
    return std::nullopt;
}

}  // namespace lumrel
