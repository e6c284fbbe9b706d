// The constants of the ZIP format that the writer and the reader share. All its numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trace::zip {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr uint32_t kDirectoryHeaderSignature = 0x02014b50;
inline constexpr uint32_t kEndRecordSignature = 0x06054b50;

inline constexpr uint16_t kStored = 0;
inline constexpr uint16_t kDeflated = 8;

// Has zlib work on raw deflate data, without a header of its own.
inline constexpr int kRawWindowBits = -15;

}  // namespace trace::zip
