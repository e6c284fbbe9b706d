#include "gui/api/protocol/json_split.h"

#include <optional>

#include "common/text.h"

namespace {

constexpr int kMemberDepth = 2;  // inside a value of the outermost object

// Walks over the brackets and commas of a JSON text.
class Punctuation {
public:
    explicit Punctuation(std::string_view text) : text_(text) {}

    // The position of the next mark; `depth` then counts the brackets that are open after it.
    std::optional<size_t> next() {
        while (position_ < text_.size()) {
            switch (text_[position_++]) {
                case '"': skip_string(); break;
                case '[':
                case '{': ++depth_; return position_ - 1;
                case ']':
                case '}': --depth_; return position_ - 1;
                case ',': return position_ - 1;
            }
        }
        return std::nullopt;
    }

    int64_t depth() const { return depth_; }
    std::string_view last_string() const { return last_string_; }

private:
    void skip_string() {
        const size_t start = position_;
        while (position_ < text_.size() && text_[position_] != '"') position_ += text_[position_] == '\\' ? 2 : 1;
        last_string_ = text_.substr(start, position_++ - start);
    }

    std::string_view text_;
    size_t position_ = 0;
    int64_t depth_ = 0;
    std::string_view last_string_;
};

std::optional<size_t> find_array(std::string_view text, std::string_view key, Punctuation& marks) {
    while (const auto mark = marks.next()) {
        if (text[*mark] == '[' && marks.depth() == kMemberDepth && marks.last_string() == key) return mark;
    }
    return std::nullopt;
}

}  // namespace

SplitJson split_off_array(std::string_view text, std::string_view key, std::size_t most_elements) {
    Punctuation marks(text);
    const std::optional<size_t> opening = find_array(text, key, marks);
    if (!opening) return {std::string(text)};

    std::vector<std::string_view> elements;
    size_t start = *opening + 1;
    while (const auto mark = marks.next()) {
        const bool is_closing = marks.depth() < kMemberDepth;
        if (!is_closing && (text[*mark] != ',' || marks.depth() > kMemberDepth)) continue;

        const std::string_view element = text.substr(start, *mark - start);
        const bool array_is_empty = is_closing && elements.empty() && common::trim(element, " \t\r\n").empty();
        if (!array_is_empty) elements.push_back(element);
        if (elements.size() > most_elements) return {"", elements};
        if (is_closing) return {std::string(text.substr(0, *opening + 1)).append(text.substr(*mark)), elements};
        start = *mark + 1;
    }
    return {std::string(text)};
}
