// Small steps for reading texts and wire formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace drovel {

struct Cut {
    std::string_view before;
    std::string_view after;
    bool found = false;
};

// The text on both sides of the first (last) separator. Without one, all of it is `before`.
Cut cut(std::string_view text, char separator);
Cut cut_last(std::string_view text, char separator);

// Removes the next line from `text` and returns it without its LF or CR LF; nothing while it is incomplete.
std::optional<std::string_view> next_line(std::string_view& text);

// The number that a text begins with, as strtoll reads it; nothing when it has no digit.
std::optional<long long> leading_number(std::string_view text);

bool is_all_digits(std::string_view text);

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// Reads `key = value` or `key = "value"`, both trimmed.
std::optional<KeyValue> parse_key_value(std::string_view item);

// The Base64 that certificates and credentials come in: characters outside the alphabet are skipped.
std::string base64_decode(std::string_view text);

// Reads big-endian fields. Past the end they are zero or empty, and `overrun` tells.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : rest_(bytes), size_(bytes.size()) {}

    uint8_t u8();
    uint16_t u16();
    std::string_view bytes(size_t count);

    // The text up to the next zero byte, which is read too.
    std::string_view zero_terminated();

    bool overrun() const { return overrun_; }
    std::string_view rest() const { return rest_; }
    size_t position() const { return size_ - rest_.size(); }

private:
    std::string_view rest_;
    size_t size_;
    bool overrun_ = false;
};

inline std::string big_endian16(size_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

}  // namespace drovel
