// An account with one server, and short ways to give it connections.
#pragma once

#include "gui/settings/model/server.h"
#include "tests/unit/support/fake_accounts.h"
#include "tests/unit/support/runtime_fixture.h"

namespace test {

using Lines = std::vector<std::string>;

// "key=value" is a key-value property and "blob:text" a blob. A leading "!" disables it, "+" makes it manual.
inline std::shared_ptr<Property> property(std::string line) {
    nlohmann::json stored = {{"propertyKey", ""}, {"defaultValue", ""}};
    if (line.starts_with('!') || line.starts_with('+')) {
        stored[line[0] == '!' ? "disabled" : "manualProperty"] = true;
        line.erase(0, 1);
    }
    if (line.starts_with("blob:")) {
        stored.update({{"type", 1}, {"propertyBlob", line.substr(5)}});
    } else {
        stored.update(
            {{"propertyKey", line.substr(0, line.find('='))}, {"defaultValue", line.substr(line.find('=') + 1)}});
    }
    return std::make_shared<Property>(Property::from_stored_json(stored));
}

inline Lines keys(const PropertyList& properties) {
    Lines found;
    for (const auto& item : properties) found.push_back(item->key());
    return found;
}

inline std::shared_ptr<Connection> add_connection(const std::shared_ptr<Server>& server, ConnectionType type,
                                                  const Lines& lines = {}, const std::string& id = "c") {
    auto connection = std::make_shared<Connection>(server);
    connection->set_id(id);
    connection->set_type(type);
    for (const std::string& line : lines) connection->add_property(property(line));
    server->add_connection(connection);
    return connection;
}

// What the action throws as std::invalid_argument; empty when it throws nothing.
inline std::string refusal(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
}

class ModelTest : public RuntimeTest {
protected:
    std::shared_ptr<Server> new_server() const { return std::make_shared<Server>(account); }

    std::shared_ptr<FakeServerOwner> account = std::make_shared<FakeServerOwner>();
    std::shared_ptr<Server> server = new_server();
};

}  // namespace test
