#include "helper/service/library/router/shell_text.h"

#include <algorithm>

#include "common/format.h"

namespace lumrel {
namespace {

constexpr size_t kLongestChunk = 400;

bool is_plain(char c) {
    return c >= ' ' && c <= '~' && c != '\'';
}

// Between the single quotes of an "echo -e". A leading dash would be read as an option.
void append_escaped(std::string& text, char c) {
    if (c == '\n') {
        text += "\\n";
    } else if (!is_plain(c) || c == '\\' || (c == '-' && text.empty())) {
        text += common::format("\\0%03o", static_cast<unsigned char>(c));
    } else {
        text += c;
    }
}

std::string echo(const std::string& escaped) {
    return "echo -n -e '" + escaped + "'";
}

}  // namespace

std::string shell_word(std::string_view text) {
    if (std::ranges::all_of(text, is_plain)) return "'" + std::string(text) + "'";
    std::string escaped;
    for (const char c : text) append_escaped(escaped, c);
    return "\"$(" + echo(escaped) + ")\"";
}

std::vector<std::string> upload_commands(std::string_view contents, std::string_view path) {
    std::vector<std::string> commands;
    do {
        std::string chunk;
        for (; !contents.empty() && chunk.size() < kLongestChunk; contents.remove_prefix(1))
            append_escaped(chunk, contents.front());
        commands.push_back(echo(chunk) + (commands.empty() ? " > " : " >> ") + shell_word(path));
    } while (!contents.empty());
    return commands;
}

}  // namespace lumrel
