// Wipes a secret text in a way that the optimiser cannot remove.
#pragma once

#include <windows.h>

#include <string>

namespace common {

// The whole capacity, because a text that has been shortened leaves its end behind.
inline void secure_clear(std::wstring& text) {
    SecureZeroMemory(text.data(), text.capacity() * sizeof(wchar_t));
    text.clear();
}

}  // namespace common
