#include "common/system_error.h"

#include "common/handle.h"

namespace common {

std::wstring system_error_text(DWORD code, DWORD language) {
    constexpr DWORD kFlags =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    LocalMemory<wchar_t*> buffer;
    if (!FormatMessageW(kFlags, nullptr, code, language, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr)) {
        return {};
    }
    std::wstring text = buffer.get();
    text.erase(text.find_last_not_of(L"\r\n") + 1);
    return text;
}

}  // namespace common
