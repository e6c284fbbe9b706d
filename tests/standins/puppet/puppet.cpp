// A Windows program that does what its arguments say, one step after the other:
//   args                     prints every argument in brackets
//   env NAME                 prints the variable in brackets, as NAME=VALUE, or NAME alone when it is not set
//   flood BYTES              prints that many bytes
//   touch FILE               creates the file
//   await FILE               waits until the file exists
//   send CLASS MESSAGE WPARAM  sends a message to the top-level window of that class, once it exists
//   exit CODE
// Any other argument is passed over.
#include <string>

#include "common/console.h"
#include "common/file.h"
#include "common/utf.h"

namespace {

constexpr DWORD kPauseMs = 20;

void flood(size_t size) {
    std::string bytes(size, '\0');
    for (size_t index = 0; index < size; ++index) bytes[index] = static_cast<char>(index % 251);
    common::write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void print_variable(const wchar_t* name) {
    std::wstring value(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
    const bool is_set = !value.empty();
    value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    common::print_line("[" + common::to_utf8(name) + (is_set ? "=" + common::to_utf8(value) : "") + "]");
}

void send(const wchar_t* window_class, UINT message, WPARAM wparam) {
    while (!FindWindowW(window_class, nullptr)) Sleep(kPauseMs);
    SendMessageW(FindWindowW(window_class, nullptr), message, wparam, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    for (wchar_t** next = argv + 1; *next; ++next) {
        const std::wstring_view step = *next;
        if (step == L"args") {
            for (int index = 1; index < argc; ++index) common::print_line("[" + common::to_utf8(argv[index]) + "]");
        }
        if (step == L"env") print_variable(next[1]);
        if (step == L"flood") flood(std::stoul(next[1]));
        if (step == L"touch") common::replace_file(next[1], "");
        while (step == L"await" && GetFileAttributesW(next[1]) == INVALID_FILE_ATTRIBUTES) Sleep(kPauseMs);
        if (step == L"send") send(next[1], std::stoul(next[2]), std::stoul(next[3]));
        if (step == L"exit") return std::stoi(next[1]);
    }
    return 0;
}
