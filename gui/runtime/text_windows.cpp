// The text helpers that rest on Windows' code pages and case tables.
#include <climits>

#include "common/win32.h"
#include "gui/runtime/text.h"

std::wstring utf8_to_wstring(std::string_view text) {
    const auto failure = [](const std::wstring& cause) {
        return L"Failed to convert string to wide characters: " + cause;
    };
    if (text.empty()) return {};
    if (text.size() > INT_MAX) return failure(L"string too long");

    UINT code_page = CP_UTF8;
    const auto convert = [&](wchar_t* result, int room) {
        return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), result,
                                   room);
    };
    int length = convert(nullptr, 0);
    if (length <= 0) {
        code_page = CP_ACP;
        length = convert(nullptr, 0);
    }
    if (length <= 0) return failure(L"invalid character sequence: " + std::to_wstring(GetLastError()));

    std::wstring wide(length, L'\0');
    if (convert(wide.data(), length) != length) return failure(L"conversion error: " + std::to_wstring(GetLastError()));
    return wide;
}

std::string wstring_to_utf8(std::wstring_view text) {
    text = text.substr(0, text.find(L'\0'));
    if (text.empty()) return {};
    if (text.size() > INT_MAX) return "Failed to convert string to narrow characters: string too long";

    const auto convert = [&](char* result, int room) {
        return WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result, room, nullptr,
                                   nullptr);
    };
    const int length = convert(nullptr, 0);
    if (length <= 0) {
        return "Failed to convert string to narrow characters: invalid character sequence: " +
               std::to_string(GetLastError());
    }

    std::string narrow(length, '\0');
    if (convert(narrow.data(), length) != length) {
        return "Failed to convert character sequence: conversion error: " + std::to_string(GetLastError());
    }
    return narrow;
}

std::wstring to_lower_wide(std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}
