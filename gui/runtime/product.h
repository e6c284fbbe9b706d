// The product's names and version, and whether the program is on its way out.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>

inline constexpr wchar_t kProductName[] = L"Velquin";
inline constexpr wchar_t kBrandName[] = L"Morvane";

// Set once, by the application delegate, when the orderly termination begins.
inline std::atomic<bool> application_quitting = false;

struct ProductInfo {
    std::string name;
    std::string version;
    std::string build_time;  // "2026-03-03 08:05 +0000"; empty when the program file cannot be read
};

// From the running program's version resource; logs why when there is none. Windows only, as is the next.
std::optional<ProductInfo> get_product_name_and_version();

// For example "Velquin 1.48.0".
std::wstring get_product_title();

// The first bytes of a program file, where its PE header lies.
using ProgramStart = std::array<char, 2048>;

// The linker's time stamp in that header, in UTC, as ProductInfo holds it; Windows only too.
std::string build_time_from_header(const ProgramStart& start);
