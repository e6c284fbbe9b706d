// The GUI's text helpers. Narrow text is UTF-8; to trim or lower it, see common/text.h.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/format_wide.h"
#include "gui/runtime/bytes.h"

using common::format_wide;
using common::vformat_wide;

// Text that is not valid UTF-8 is read in the ANSI code page. A failed conversion gives an English error text.
std::wstring utf8_to_wstring(std::string_view text);
std::wstring utf8_bytes_to_wstring(std::span<const uint8_t> bytes);
std::wstring utf8_cstr_to_wstring(const char* text);  // null gives an empty string

// These stop at the first NUL.
std::string wstring_to_utf8(std::wstring_view text);
Bytes wstring_to_utf8_bytes(std::wstring_view text);
std::string wide_cstr_to_utf8_string(const wchar_t* text);  // null gives an empty string

// Unlike common::split, a closing delimiter adds no empty piece: "a,,b," gives "a", "" and "b"; "" gives "".
std::vector<std::string> split_string(std::string_view text, char delimiter);
std::vector<std::string> split_bytes(std::span<const uint8_t> bytes, char delimiter);
std::vector<std::wstring> split_wide_string(std::wstring_view text, wchar_t delimiter);

void trim_wide(std::wstring& text);
std::wstring to_lower_wide(std::wstring text);

// For example "1023 bytes", "1 KB", "1.5 MB" or "976 Kb".
std::wstring format_byte_count(uint64_t count, bool as_bits = false);

// The trimmed text when it is an http or https address, else an empty string.
std::wstring normalize_http_url(std::wstring_view text);

bool is_ipv4_address(std::string_view text);
bool is_ipv6_address(std::string_view text);
bool is_ip_address(std::string_view text);
