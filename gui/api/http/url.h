// An absolute URL in its parts. Nothing is percent-decoded, and letter case is kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct URL {
    URL() = default;

    // An unusable text gives a URL that is not `valid`.
    explicit URL(std::string_view text);

    // Empty unless `valid`.
    std::string to_string() const;

    bool valid = false;
    bool has_explicit_port = false;
    std::string scheme;
    std::string authority;
    std::string userinfo;
    std::string host;  // an IPv6 address keeps its brackets
    uint16_t port = 0;
    std::string path;
    std::string query;
    std::string fragment;
};

// For a value in a query or a form: escapes all but letters, digits and "-._~".
std::string percent_encode(std::string_view value);
