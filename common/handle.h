// Owners for Windows' handles.
#pragma once

#include "common/owner.h"
#include "common/win32.h"

namespace common {

// Windows reports "no handle" as null in some calls and as INVALID_HANDLE_VALUE in others.
struct HandleTraits {
    static HANDLE none() { return nullptr; }
    static bool holds(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
};

using Handle = BasicOwner<HANDLE, CloseHandle, HandleTraits>;
using FindHandle = BasicOwner<HANDLE, FindClose, HandleTraits>;
using Module = Owner<HMODULE, FreeLibrary>;
using RegistryKey = Owner<HKEY, RegCloseKey>;
using ServiceHandle = Owner<SC_HANDLE, CloseServiceHandle>;

// Memory that a Windows call allocated with LocalAlloc, for example LocalMemory<PACL>.
template <typename PointerType>
using LocalMemory = Owner<PointerType, LocalFree>;

// Looks an export up and gives it the type of `function`; false when the module lacks it.
template <typename Function>
bool load_function(HMODULE module, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

}  // namespace common
