// A protocol that wraps the bytes of a stream: TLS or Shadowsocks.
#pragma once

#include <string>
#include <string_view>

#include "proxy/base/buffer.h"

namespace drovel {

class Layer {
public:
    struct Progress {
        bool connected = false;  // the handshake has just finished
        bool ended = false;      // the peer will send no more
        bool failed = false;
    };

    virtual ~Layer() = default;

    virtual bool encode(std::string_view plain, Buffer& wire) = 0;

    // Moves what is complete in `wire` to `plain`. What the protocol itself has to say goes to `reply`.
    virtual Progress decode(Buffer& wire, Buffer& plain, Buffer& reply) = 0;

    // Tells the peer that no more will be sent.
    virtual void finish(Buffer& /*wire*/) {}

    // Why decoding failed; may be empty.
    virtual std::string error_text() const = 0;
};

}  // namespace drovel
