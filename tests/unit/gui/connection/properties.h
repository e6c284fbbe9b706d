// Properties for tests.
#pragma once

#include "gui/settings/model/property.h"

namespace test {

inline std::shared_ptr<Property> line(std::string_view key, std::string_view value = "") {
    auto property = std::make_shared<Property>();
    property->set_key(key);
    property->set_default_value(value);
    return property;
}

inline std::shared_ptr<Property> blob(std::string_view text) {
    auto property = std::make_shared<Property>();
    property->set_type(PropertyType::Blob);
    property->set_blob(text);
    return property;
}

}  // namespace test
