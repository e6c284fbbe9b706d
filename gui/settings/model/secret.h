// A file that an engine needs, such as a certificate or a key.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

struct Secret {
    Secret(std::wstring file_name, size_t byte_count) : data(byte_count), name(std::move(file_name)) {}

    // Decodes up to the first character that is not base64; null when that gives no byte.
    static std::shared_ptr<Secret> from_base64(std::wstring file_name, std::string_view text);

    // {"name": ..., "data": base64}
    nlohmann::json to_json() const;

    std::vector<uint8_t> data;
    std::wstring name;
};

using SecretList = std::vector<std::shared_ptr<Secret>>;
using GlobalSecrets = std::map<std::string, SecretList>;  // an account's lists, by name

// Whether the name is a plain file name: no path, no device, no unusual characters.
bool is_valid_secret_file_name(std::wstring_view name);
