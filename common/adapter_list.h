// The computer's network adapters, as GetAdaptersAddresses reports them at one moment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/watched_adapter.h"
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

// What the kill switch's decisions read of an adapter.
Adapter adapter_of(const IP_ADAPTER_ADDRESSES& adapter);

// By the rules of the user's language, in which adapters are named.
std::string lower_case_name(const std::string& name);

}  // namespace common
