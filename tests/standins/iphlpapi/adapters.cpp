// Shows the devices behind the wintun stand-in's adapters as Windows shows a Wintun adapter: by the name its creator
// gave it, and described by its tunnel type. Wine would show the Linux device's name for both.
#include "common/win32.h"

#include <iphlpapi.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/handle.h"
#include "common/utf.h"

namespace standin {
namespace {

// The names go at the end of the caller's buffer, behind what Wine wrote.
constexpr ULONG kRoomForNames = 4096;

struct WintunAdapter {
    std::wstring name;
    std::wstring description;
};

std::optional<WintunAdapter> wintun_adapter(const wchar_t* device) {
    std::ifstream file(std::filesystem::path(L"C:\\wintun adapters") / device);
    std::string name, tunnel_type;
    if (!std::getline(file, name) || !std::getline(file, tunnel_type)) return std::nullopt;
    return WintunAdapter{common::to_wide(name), common::to_wide(tunnel_type) + L" Tunnel"};
}

class Room {
public:
    Room(std::byte* start, ULONG size) : next_(start), left_(size) {
        if (reinterpret_cast<uintptr_t>(next_) % alignof(wchar_t)) ++next_, --left_;
    }

    wchar_t* copy(const std::wstring& text) {
        const size_t size = (text.size() + 1) * sizeof(wchar_t);
        if (size > left_) return nullptr;
        auto* copied = reinterpret_cast<wchar_t*>(std::memcpy(next_, text.c_str(), size));
        next_ += size;
        left_ -= size;
        return copied;
    }

private:
    std::byte* next_;
    size_t left_;
};

}  // namespace

extern "C" ULONG standin_GetAdaptersAddresses(ULONG family, ULONG flags, void* reserved, IP_ADAPTER_ADDRESSES* adapters,
                                              ULONG* size) {
    static auto* const wine = [] {
        decltype(GetAdaptersAddresses)* function = nullptr;
        common::load_function(LoadLibraryW(L"wine_iphlpapi.dll"), "GetAdaptersAddresses", function);
        return function;
    }();
    const ULONG given = *size;
    ULONG for_wine = given > kRoomForNames ? given - kRoomForNames : 0;
    const ULONG result = wine(family, flags, reserved, for_wine ? adapters : nullptr, &for_wine);
    if (result == ERROR_BUFFER_OVERFLOW) *size = for_wine + kRoomForNames;
    if (result != ERROR_SUCCESS) return result;

    Room room(reinterpret_cast<std::byte*>(adapters) + given - kRoomForNames, kRoomForNames);
    for (IP_ADAPTER_ADDRESSES* adapter = adapters; adapter; adapter = adapter->Next) {
        const auto wintun = adapter->FriendlyName ? wintun_adapter(adapter->FriendlyName) : std::nullopt;
        if (!wintun) continue;
        wchar_t* name = room.copy(wintun->name);
        wchar_t* description = room.copy(wintun->description);
        if (!name || !description) {
            *size = given + kRoomForNames;
            return ERROR_BUFFER_OVERFLOW;
        }
        adapter->FriendlyName = name;
        adapter->Description = description;
    }
    return ERROR_SUCCESS;
}

}  // namespace standin
