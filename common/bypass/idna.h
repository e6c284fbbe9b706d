// Internationalised domain names between their Unicode (UTF-8) and their ASCII ("xn--") form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Nothing for an empty name or label, invalid UTF-8, or a result of more than `max_length` bytes.
std::optional<std::string> idna_to_ascii(std::string_view domain, size_t max_length);

// A label that would hide characters from the reader stays in its ASCII form.
// Nothing for a result of more than `max_length` bytes.
std::optional<std::string> idna_to_unicode(std::string_view domain, size_t max_length);
