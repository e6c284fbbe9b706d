// A listening TCP socket for the running test.
#pragma once

#include <gtest/gtest.h>

#include "helper/service/library/sockets.h"

class Listener {
public:
    Listener(const char* address, uint16_t port) {
        lumrel::start_winsock();
        socket_.reset(socket(AF_INET, SOCK_STREAM, 0));
        const SOCKADDR_INET local = common::to_socket_address(*common::IpAddress::parse(address), port);
        EXPECT_EQ(bind(socket_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        listen(socket_.get(), SOMAXCONN);
    }

    common::Socket accept_one() const { return common::Socket(accept(socket_.get(), nullptr, nullptr)); }

private:
    common::Socket socket_;
};
