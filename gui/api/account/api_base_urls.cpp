#include "gui/api/account/api_base_urls.h"

#include <atomic>
#include <cstdint>

#include "common/provider.h"
#include "gui/settings/program_settings.h"

namespace {

std::atomic<int32_t> base_url_index = 0;

}  // namespace

void api_base_urls_init() {
    base_url_index = settings_get_branded_api_server_index();
}

std::string current_api_base_url() {
    const size_t turn = static_cast<uint32_t>(base_url_index) % std::size(provider::kApiHosts);
    return std::string("https://") + provider::kApiHosts[turn] + "/api/lumrel";
}

std::string advance_api_base_url() {
    settings_set_branded_api_server_index(++base_url_index);
    return current_api_base_url();
}
