// The owner of a COM interface.
#pragma once

#include "common/handle.h"

#include <objbase.h>

namespace common {

inline void release_interface(IUnknown* object) {
    object->Release();
}

// Fill it with IID_PPV_ARGS(pointer.put()), or with put() alone.
template <typename Interface>
class ComPointer : public Owner<Interface*, release_interface> {
public:
    Interface* operator->() const { return this->get(); }
};

}  // namespace common
