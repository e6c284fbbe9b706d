// A stored server, and everything that is read out of the texts that the API server put into it.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "gui/settings/model/server.h"
#include "gui/settings/store/json_buffer.h"

namespace {

std::shared_ptr<Server> load(const nlohmann::json& stored) {
    auto server = Server::from_stored_json(stored, {});
    server->load_connections(stored);
    return server;
}

void ask_everything(const Connection& connection) {
    connection.address_families();
    connection.has_redirect_directive();
    connection.has_proxy_directive();
    remote_endpoint_of(connection.type(), connection.resolved_properties());
    for (const auto& property : connection.properties()) property->value_is_valid(property->value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<Server> server;
    try {
        server = load(parse_json_buffer({data, size}).value_or(nullptr));
    } catch (const std::invalid_argument&) {
        return 0;
    }
    for (const auto& connection : server->connections()) ask_everything(*connection);

    // What was written reads back the same, and merging it changes nothing.
    const nlohmann::json written = server->to_json();
    server->update_from(*load(*parse_json_buffer(serialize_json(written))));
    if (server->to_json() != written) std::abort();
    return 0;
}
