// The protocol's version and its seven kinds of request.
#pragma once

inline constexpr char kProtocolVersion[] = "2017.07";

enum class LumrelRequestType { HELLO, LOGIN, MESSAGE, INFO, REFRESH, REGISTRATIONURL, LOGOUT };

struct RequestNames {
    const char* action;  // in the request and in its reply
    const char* tag;     // at the end of log lines and error texts
};

constexpr RequestNames names_of(LumrelRequestType type) {
    constexpr RequestNames kNames[] = {
        {"hello", "[HELLO]"},   {"login", "[LOGIN]"},     {"message", "[MESSAGE]"},
        {"info", "[INFO]"},     {"refresh", "[REFRESH]"}, {"registrationurl", "[REGISTRATIONURL]"},
        {"logout", "[LOGOUT]"},
    };
    return kNames[static_cast<int>(type)];
}
