#include "gui/runtime/product.h"

#include <array>
#include <cstring>

#include "common/program_path.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/shared_file.h"
#include "gui/runtime/text.h"
#include "gui/runtime/time_text.h"

namespace {

std::nullopt_t log_failure_of(const wchar_t* call) {
    Logger::print(L"%s failed with error %d\n", call, GetLastError());
    return std::nullopt;
}

std::optional<Bytes> read_version_resource(const std::wstring& program) {
    if (program.empty()) return log_failure_of(L"GetModuleFileName");
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
    if (size == 0) return log_failure_of(L"GetFileVersionInfoSize");
    Bytes resource(size);
    if (!GetFileVersionInfoW(program.c_str(), 0, size, resource.data())) return log_failure_of(L"GetFileVersionInfo");
    return resource;
}

std::optional<std::string> version_string(const Bytes& resource, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = L"\\StringFileInfo\\040904e4\\" + name;
    if (!VerQueryValueW(resource.data(), key.c_str(), &value, &length)) return std::nullopt;
    return wstring_to_utf8({static_cast<const wchar_t*>(value), length});
}

std::string read_build_time(const std::wstring& program) {
    ProgramStart start{};
    DWORD count = 0;
    const common::Handle file = open_file_shared(program, GENERIC_READ, OPEN_EXISTING);
    if (!file || !ReadFile(file.get(), start.data(), start.size(), &count, nullptr)) return {};
    return build_time_from_header(start);
}

}  // namespace

std::string build_time_from_header(const ProgramStart& start) {
    // FILETIME counts from 1601, so a header that lies too far in gives its first day rather than no time at all.
    constexpr TimeValue kFileTimeZero = -11'644'473'600 * kTimeValuesPerSecond;
    uint32_t header = 0;
    std::memcpy(&header, &start[offsetof(IMAGE_DOS_HEADER, e_lfanew)], sizeof header);
    const size_t stamp = size_t{header} + offsetof(IMAGE_NT_HEADERS, FileHeader.TimeDateStamp);
    int32_t seconds = 0;
    TimeValue time = kFileTimeZero;
    if (stamp + sizeof seconds < start.size()) {
        std::memcpy(&seconds, &start[stamp], sizeof seconds);
        time = seconds * kTimeValuesPerSecond;
    }
    const std::string text = format_time_utc(time, false, ' ');
    return text.substr(0, text.rfind(':')) + " +0000";
}

std::optional<ProductInfo> get_product_name_and_version() {
    const std::wstring program = common::program_path();
    const std::optional<Bytes> resource = read_version_resource(program);
    if (!resource) return std::nullopt;

    const std::optional<std::string> name = version_string(*resource, L"ProductName");
    const std::optional<std::string> version = version_string(*resource, L"ProductVersion");
    if (!name || !version) {
        Logger::print(L"Can't obtain ProductName and ProductVersion from resources\n");
        return std::nullopt;
    }
    return ProductInfo{*name, *version, read_build_time(program)};
}

std::wstring get_product_title() {
    const ProductInfo product = get_product_name_and_version().value_or(ProductInfo{});
    return kProductName + (L' ' + utf8_to_wstring(product.version));
}
