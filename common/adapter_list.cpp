#include "common/adapter_list.h"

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

}  // namespace common
