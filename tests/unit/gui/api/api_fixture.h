// What the API client's unit tests share: a log of every level, and good replies to spoil.
#pragma once

#include <nlohmann/json.hpp>

#include "gui/api/api_log.h"
#include "gui/api/error.h"
#include "tests/unit/support/runtime_fixture.h"

class ApiTest : public test::RuntimeTest, APIServerLogDelegate {
protected:
    const ApiLog log{this};

private:
    bool should_log(int) override { return true; }
};

// "code: text", or "" for success.
inline std::string outcome(const ErrorPtr& error) {
    return error ? std::to_string(error->code) + ": " + error->text : "";
}

// A change of a document: the JSON to put at a JSON pointer, or null to remove the member.
struct Change {
    const char* pointer;
    const char* value;
};

inline nlohmann::json changed(nlohmann::json document, const Change& change) {
    const nlohmann::json::json_pointer pointer(change.pointer);
    if (change.value) {
        document[pointer] = nlohmann::json::parse(change.value);
    } else {
        document[pointer.parent_pointer()].erase(pointer.back());
    }
    return document;
}

struct Fault {
    Change change;
    std::string outcome;
};

inline nlohmann::json server_json(const std::string& id) {
    auto server = R"({
        "status": {"state": "online"}, "timestamp": 1700000000, "update": 3600,
        "connections": [{"id": "c", "name": "UDP", "type": "openvpn",
                         "config": {"properties": [{"key": "port", "value": 1194}]}}]})"_json;
    server["id"] = server["name"] = id;
    return server;
}

inline nlohmann::json info_json(const std::vector<nlohmann::json>& servers) {
    return {{"protoversion", "2017.07"}, {"action", "info"}, {"info", servers}};
}
