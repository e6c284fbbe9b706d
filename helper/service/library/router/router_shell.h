// A telnet session with a router's shell. A session that breaks throws engine_error.
#pragma once

#include <string>

#include "common/socket.h"
#include "helper/engines/error.h"

namespace lumrel {

struct router_login {
    std::string address;
    uint16_t port = 0;
    std::string user;
    std::string password;
};

struct invalid_credentials : engine_error {
    invalid_credentials() : engine_error("login; invalid credentials") {}
};

struct command_result {
    std::string output;  // without carriage returns
    bool succeeded = false;
};

class router_shell {
public:
    // Connects and logs in.
    explicit router_shell(const router_login& login);

    command_result run(const std::string& command);

    // The output without the white space around it.
    std::string ask(const std::string& command);

    // Only its owner can read the file.
    bool upload(std::string_view contents, const std::string& path);

private:
    void send(std::string_view text);
    bool receive();
    void take_byte(unsigned char byte);
    std::optional<std::string> read_until(std::string_view end);
    void wait_for_prompt();

    enum class telnet_state { text, command, option };

    common::Socket socket_;
    telnet_state telnet_ = telnet_state::text;
    std::string received_;
};

}  // namespace lumrel
