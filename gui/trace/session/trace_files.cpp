#include "gui/trace/session/trace_files.h"

#include "common/utf.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/shared_file.h"
#include "gui/runtime/text.h"
#include "gui/trace/analysis/report.h"
#include "gui/trace/analysis/trace_parser.h"
#include "gui/trace/analysis/zip_archive.h"

namespace connectivity_trace {
namespace {

// Only for an archive's entry, which is inflated into memory; a text file holds every session since the last clear.
constexpr size_t kLargestArchivedTrace = 256 * 1024 * 1024;

std::wstring in_trace_folder(std::string_view name) {
    return path_in(get_trace_folder(), common::to_wide(name));
}

bool read_text_file(const std::wstring& path, std::string& out, std::wstring& error) {
    const common::Handle file = open_file_shared(path, GENERIC_READ, OPEN_EXISTING);
    std::optional<std::string> text = file ? common::read_all(file.get()) : std::nullopt;
    if (!text) {
        error = format_wide(L"It could not be %s (error %lu).", file ? L"read" : L"opened", GetLastError());
        return false;
    }
    out = std::move(*text);
    return true;
}

}  // namespace

std::wstring trace_file_path() {
    return in_trace_folder(kTraceName);
}
std::wstring xray_copy_path() {
    return in_trace_folder(kXrayCopyName);
}
std::wstring drovel_copy_path() {
    return in_trace_folder(kDrovelCopyName);
}
std::wstring analysis_file_path() {
    return in_trace_folder(kAnalysisName);
}

uint64_t size_of_file(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA facts;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &facts)) return 0;
    return uint64_t{facts.nFileSizeHigh} << 32 | facts.nFileSizeLow;
}

uint64_t trace_size() {
    return size_of_file(trace_file_path());
}

bool has_trace() {
    return trace_size() != 0;
}

void delete_engine_log_copies() {
    delete_file(xray_copy_path());
    delete_file(drovel_copy_path());
}

bool read_trace_input(const std::wstring& path, std::string& out, std::wstring& error) {
    if (!to_lower_wide(path).ends_with(L".zip")) return read_text_file(path, out, error);
    return trace::zip_archive_read_entry(path, kTraceName, out, error, kLargestArchivedTrace);
}

std::optional<std::vector<trace::trace_part>> parse_trace_file(const std::wstring& path, std::wstring& error) {
    std::string text;
    if (!read_trace_input(path, text, error)) return std::nullopt;
    return trace::parse_trace_text(text);
}

std::string analysis_text(std::span<const trace::trace_part> parts, const std::string& problem_app) {
    std::string text;
    for (const std::string& line : trace::analyse(parts, problem_app)) text.append(line).append("\n");
    return text;
}

std::string analyse_trace(const std::string& problem_app) {
    std::wstring error;
    const auto parts = has_trace() ? parse_trace_file(trace_file_path(), error) : std::nullopt;
    return parts ? analysis_text(*parts, problem_app) : "";
}

}  // namespace connectivity_trace
