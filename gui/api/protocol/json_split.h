// Takes a large array out of a JSON text without parsing it, so that its elements can be parsed one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text is valid JSON exactly when the frame and all elements are.
struct SplitJson {
    std::string frame;  // the text with that array left empty
    std::vector<std::string_view> elements;
};

// `key` names a member of the outermost object. When it is not found, the frame is the whole text. An array of more
// than `most_elements` is not read to its end: the elements are then the first `most_elements` + 1, and the frame is
// empty.
SplitJson split_off_array(std::string_view text, std::string_view key, std::size_t most_elements = SIZE_MAX);
