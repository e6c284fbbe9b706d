#include "gui/trace/session/trace_export.h"

#include "common/scope_exit.h"
#include "common/text.h"
#include "common/win32.h"
#include "gui/runtime/file_io.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/trace/analysis/zip_archive.h"
#include "gui/trace/session/trace_files.h"

namespace connectivity_trace {
namespace {

// Writes the analysis file on the way. What is missing only makes the archive smaller.
std::vector<trace::zip_archive_source> gather_entries(const std::string& problem_app) {
    std::vector<trace::zip_archive_source> entries{{trace_file_path(), kTraceName}};
    if (const std::wstring log = path_in(get_logs_folder(), L"lumrel.log"); path_exists(log))
        entries.push_back({log, "lumrel.log"});
    if (size_of_file(xray_copy_path()) > 0) entries.push_back({xray_copy_path(), kXrayCopyName});
    if (size_of_file(drovel_copy_path()) > 0) entries.push_back({drovel_copy_path(), kDrovelCopyName});

    const std::string analysis = analyse_trace(problem_app);
    if (!analysis.empty() && write_bytes_to_file(common::as_bytes(analysis), analysis_file_path())) {
        entries.push_back({analysis_file_path(), kAnalysisName});
    }
    return entries;
}

// Returns the error. The archive is built beside the trace, so that a failure never damages a file at `path`.
std::wstring save_archive(const std::wstring& path, const std::string& problem_app) {
    if (!has_trace()) return L"There is no trace to export.";
    const std::wstring archive = path_in(get_trace_folder(), L"export.zip");
    const common::ScopeExit tidy([&] {
        delete_file(archive);
        delete_file(analysis_file_path());
    });

    std::wstring error;
    if (!trace::zip_archive_write(archive, gather_entries(problem_app), error)) return error;
    if (MoveFileExW(archive.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        return {};
    return format_wide(L"The archive could not be saved as %s (error %lu).", path.c_str(), GetLastError());
}

}  // namespace

export_result export_job(const std::wstring& path, const std::string& problem_app) {
    export_result result{save_archive(path, problem_app)};
    if (!result.error.empty()) {
        Logger::print(L"Connectivity trace export to %s failed: %s", path.c_str(), result.error.c_str());
        return result;
    }
    if (const std::wstring trace_path = trace_file_path(); !delete_file(trace_path)) {
        Logger::print(L"Connectivity trace exported, but not removed: error code %d", GetLastError());
        result.size_left = trace_size();
    }
    delete_engine_log_copies();
    Logger::print(L"Connectivity trace exported to %s", path.c_str());
    return result;
}

}  // namespace connectivity_trace
