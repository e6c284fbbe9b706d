// Works out the physical uplink from the computer's adapters and routes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ip_address.h"
#include "gui/connection/network/snapshot.h"

struct SurveyedAddress {
    common::IpAddress address;
    bool is_passing = false;  // temporary or deprecated, as IPv6 privacy addresses are
};

// An adapter that is up and is no loopback.
struct SurveyedAdapter {
    uint64_t luid = 0;
    std::string name;
    std::string description;
    bool is_virtual = false;
    std::vector<SurveyedAddress> addresses;
    std::vector<common::IpAddress> dns_servers;
};

struct SurveyedRoute {
    uint64_t luid = 0;
    int prefix_length = 0;
    common::IpAddress gateway;  // tells the family; unspecified for a route on the link
    uint64_t metric = 0;        // the route's and its interface's together
};

struct NetworkSurvey {
    std::vector<SurveyedAdapter> adapters;
    std::vector<SurveyedRoute> routes;
};

// What `previous` says is kept for as long as it is still true, so that only a real change shows as one.
NetworkSnapshot describe_network(const NetworkSurvey& survey, const NetworkSnapshot& previous);
