// The computer's network adapters, as GetAdaptersAddresses reports them at one moment.
#pragma once

#include <memory>
#include <vector>

#include "common/win32.h"

#include <iphlpapi.h>

namespace common {

// A range of `const IP_ADAPTER_ADDRESSES*`, in Windows' order; empty after an error.
class AdapterList {
public:
    AdapterList(ULONG family, ULONG flags);

    DWORD error() const { return error_; }
    auto begin() const { return adapters_.begin(); }
    auto end() const { return adapters_.end(); }

private:
    std::unique_ptr<std::byte[]> buffer_;
    std::vector<const IP_ADAPTER_ADDRESSES*> adapters_;
    DWORD error_ = ERROR_BUFFER_OVERFLOW;
};

}  // namespace common
