// Any file is either refused or becomes an engine's configuration in which the sender has named no file.
#include <cstdlib>

#include "common/text.h"
#include "helper/engines/drovel/configuration.h"
#include "helper/engines/error.h"
#include "helper/engines/network/proxy_choice.h"
#include "helper/engines/tun/tun_command.h"
#include "helper/engines/xray/amendment.h"
#include "helper/engines/xray/statistics.h"

namespace {

using namespace lumrel;

void as_sirrow(std::string_view text) {
    config_contents config;
    std::vector<upstream> upstreams = read_drovel_properties(config, kSirrow, read_connection_file(config, text));
    for (upstream& remote : upstreams) {
        complete_options(remote, config, [](const std::string& name) { return name; });
        const std::string uri = upstream_uri(remote);
        if (uri.find_first_of(",\r\n") != std::string::npos) std::abort();
        if (common::contains(common::lower(uri.substr(uri.rfind('/'))), "cert_file=")) std::abort();
    }
    read_hosts_file(config, text);
    drovel_configuration(config, kSirrow, upstreams);
    ranges_outside_tunnel(config, {});
    choose_system_proxy(config, {}, "");
}

void as_xray(std::string_view text) {
    config_contents config;
    const xray_document document = read_xray_document(config, read_connection_file(config, text));
    const std::string amended = amended_xray_configuration(config, document, {"log", {{"a", "::1"}}, {"::2"}, "eth"});
    if (common::contains(common::lower(amended), " \"keyfile\":")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = common::as_text({data, size});
    parse_xray_statistics(text);
    for (const auto read : {as_sirrow, as_xray}) {
        try {
            read(text);
        } catch (const engine_error&) {
            continue;
        }
    }
    return 0;
}
