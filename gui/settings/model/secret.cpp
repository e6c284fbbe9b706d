#include "gui/settings/model/secret.h"

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/utf.h"
#include "common/valid_names.h"

std::shared_ptr<Secret> Secret::from_base64(std::wstring file_name, std::string_view text) {
    auto secret = std::make_shared<Secret>(std::move(file_name), 0);
    secret->data = common::base64_decode(text);
    return secret->data.empty() ? nullptr : secret;
}

nlohmann::json Secret::to_json() const {
    return {{"name", common::to_utf8(name)}, {"data", common::base64_encode(data)}};
}

bool is_valid_secret_file_name(std::wstring_view name) {
    return common::is_valid_file_name(common::to_utf8(name));
}
