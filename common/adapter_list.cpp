#include "common/adapter_list.h"

#include "common/utf.h"

namespace common {
namespace {

constexpr ULONG kFirstBufferSize = 64 * 1024;
constexpr int kAttempts = 3;  // the list can grow between two calls

}  // namespace

AdapterList::AdapterList(ULONG family, ULONG flags) {
    ULONG size = kFirstBufferSize;
    IP_ADAPTER_ADDRESSES* adapter = nullptr;
    for (int attempt = 0; attempt < kAttempts && error_ == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer_ = std::make_unique<std::byte[]>(size);
        adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer_.get());
        error_ = GetAdaptersAddresses(family, flags, nullptr, adapter, &size);
    }
    if (error_ != ERROR_SUCCESS) return;
    for (; adapter; adapter = adapter->Next) adapters_.push_back(adapter);
}

Adapter adapter_of(const IP_ADAPTER_ADDRESSES& adapter) {
    return {.name = adapter.AdapterName,
            .friendly_name = to_utf8(adapter.FriendlyName),
            .description = to_utf8(adapter.Description),
            .luid = adapter.Luid.Value,
            .index = adapter.IfIndex,
            .up = adapter.OperStatus == IfOperStatusUp,
            .loopback = adapter.IfType == IF_TYPE_SOFTWARE_LOOPBACK};
}

std::string lower_case_name(const std::string& name) {
    std::wstring wide = to_wide(name);
    CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return to_utf8(wide);
}

}  // namespace common
