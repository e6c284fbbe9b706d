#include "gui/api/account/global_lists.h"

#include <nlohmann/json.hpp>

#include "common/utf.h"
#include "gui/runtime/logger.h"
#include "gui/settings/json_members.h"

namespace {

using nlohmann::json;

std::shared_ptr<Secret> load_secret(const json& stored, const std::wstring& list_name) {
    const auto name = json_as_string(json_value_at(stored, "name"));
    const auto data = json_as_string(json_value_at(stored, "data"));
    if (!name || !data) {
        Logger::print(L"Skipping stored global secret without name and data strings (reference %s)", list_name.c_str());
        return nullptr;
    }
    const std::wstring file_name = common::to_wide(*name);
    if (!is_valid_secret_file_name(file_name)) {
        Logger::print(L"Skipping stored global secret with an invalid file name %s (reference %s)", file_name.c_str(),
                      list_name.c_str());
        return nullptr;
    }
    auto secret = Secret::from_base64(file_name, *data);
    if (!secret) {
        Logger::print(L"Base64 decoding of global secret %s failed (reference %s)", file_name.c_str(),
                      list_name.c_str());
    }
    return secret;
}

std::shared_ptr<Property> load_property(const json& stored, const std::wstring& list_name) {
    try {
        return std::make_shared<Property>(Property::from_stored_json(stored));
    } catch (const std::exception& failure) {
        Logger::print(L"Skipping stored global property (reference %s): %S", list_name.c_str(), failure.what());
        return nullptr;
    }
}

template <typename Lists, typename LoadItem>
Lists load_lists(const json* stored, LoadItem load_item) {
    Lists lists;
    if (!stored || !stored->is_object()) return lists;
    for (const auto& member : stored->items()) {
        const std::wstring list_name = common::to_wide(member.key());
        auto& list = lists[member.key()];
        for (const json& element : json_elements_at(*stored, member.key())) {
            if (auto item = load_item(element, list_name)) list.push_back(std::move(item));
        }
    }
    return lists;
}

template <typename Lists>
json store_lists(const Lists& lists) {
    json stored = json::object();
    for (const auto& [name, list] : lists) {
        json& elements = stored[name] = json::array();
        for (const auto& item : list) elements.push_back(item->to_json());
    }
    return stored;
}

}  // namespace

std::shared_ptr<const GlobalProperties> GlobalLists::properties() const {
    const std::lock_guard lock(mutex_);
    return properties_;
}

GlobalSecrets GlobalLists::secrets() const {
    const std::lock_guard lock(mutex_);
    return secrets_;
}

void GlobalLists::replace(GlobalProperties properties, GlobalSecrets secrets) {
    const std::lock_guard lock(mutex_);
    if (!properties.empty()) properties_ = std::make_shared<GlobalProperties>(std::move(properties));
    if (!secrets.empty()) secrets_ = std::move(secrets);
}

void GlobalLists::load(const json& stored) {
    auto secrets = load_lists<GlobalSecrets>(json_value_at(stored, "globalSecrets"), load_secret);
    auto properties = load_lists<GlobalProperties>(json_value_at(stored, "globalProperties"), load_property);

    const std::lock_guard lock(mutex_);
    secrets_.merge(secrets);
    auto merged = std::make_shared<GlobalProperties>(*properties_);
    merged->merge(properties);
    properties_ = std::move(merged);
}

void GlobalLists::store(json& stored) const {
    stored["globalSecrets"] = store_lists(secrets());
    stored["globalProperties"] = store_lists(*properties());
}
