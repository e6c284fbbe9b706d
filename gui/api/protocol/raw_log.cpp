#include "gui/api/protocol/raw_log.h"

#include <algorithm>

namespace {

constexpr char kMask[] = "***";
constexpr size_t kNotFound = std::string_view::npos;

// "data" is a key file, and a blob holds an engine's keys or its whole configuration.
constexpr std::string_view kSecretNames[] = {"password", "access_token", "refresh_token", "data", "blob"};

bool is_name_character(char c) {
    return common::is_letter(c) || common::is_digit(c) || c == '_';
}

// The value that follows a name, as in `name=value` or `name": "value"`; empty when there is none.
std::string_view value_at_start_of(std::string_view rest) {
    const size_t separator = rest.find_first_not_of("\"' \t\r\n");
    if (separator == kNotFound || (rest[separator] != ':' && rest[separator] != '=')) return {};
    const size_t start = rest.find_first_not_of(common::kWhiteSpace, separator + 1);
    if (start == kNotFound) return {};
    rest.remove_prefix(start);

    const char quote = rest.front();
    if (quote != '"' && quote != '\'') return rest.substr(0, rest.find_first_of("&,\"{}[] \t\r\n"));
    size_t end = 1;
    while (end < rest.size() && rest[end] != quote) end += rest[end] == '\\' ? 2 : 1;
    return rest.substr(1, end - 1);
}

// The part of `rest`, the text after a name, that must be masked.
std::string_view secret_after(std::string_view name, std::string_view rest) {
    if (std::ranges::find(kSecretNames, name) != std::end(kSecretNames)) return value_at_start_of(rest);
    if (name != "key" && name != "value") return {};

    // With quotes or line breaks inside, a property carries a document as a blob does; with "@", a login in a URL.
    const std::string_view value = rest.starts_with('"') ? value_at_start_of(rest) : "";
    const auto holds = [value](std::string_view mark) { return common::contains(value, mark); };
    return holds("\\\"") || holds("\\n") || holds("@") ? value : "";
}

std::string describe_header(const std::string& name, const std::string& value) {
    if (common::equals_ignoring_case(name, "authorization")) return name + ": Bearer " + kMask;
    return name + ": " + (common::equals_ignoring_case(name, "set-cookie") ? kMask : value);
}

}  // namespace

std::string mask_secrets(std::string_view text) {
    std::string masked;
    while (!text.empty()) {
        const size_t name_length = std::ranges::find_if_not(text, is_name_character) - text.begin();
        const std::string_view name = text.substr(0, std::max<size_t>(name_length, 1));
        if (const std::string_view secret = secret_after(name, text.substr(name.size())); !secret.empty()) {
            masked.append(text.data(), secret.data()).append(kMask);
            text.remove_prefix(secret.data() + secret.size() - text.data());
        } else {
            masked += name;
            text.remove_prefix(name.size());
        }
    }
    return masked;
}

std::string describe_request(const URLRequest& request) {
    const URL& url = request.url();
    std::string text = request.method() + " " + url.path + "?" + url.query + "\nHost: " + url.host + "\n";
    for (const auto& [name, value] : request.headers()) text += describe_header(name, value) + "\n";
    if (!request.body().empty()) text += "\n" + mask_secrets(common::as_text(request.body()));
    return text;
}

std::string describe_response(const HTTPResponse& response, std::string_view body) {
    std::string text = response.status_line;
    for (const auto& [name, value] : response.headers) text += "\n" + describe_header(name, value);
    return text + "\n\n" + mask_secrets(body);
}
