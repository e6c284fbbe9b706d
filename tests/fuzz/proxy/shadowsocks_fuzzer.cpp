// A stream that is sealed in pieces and then damaged: nothing but a true beginning of it may come out.
#include "proxy/base/parsing.h"
#include "proxy/upstream/shadowsocks.h"
#include "tests/fuzz/proxy/entry.h"

using namespace drovel;

void fuzz(std::string_view input) {
    ByteReader choices(input);
    const ShadowsocksKey key{static_cast<ShadowsocksCipher>(choices.u8() % 2), std::string(32, 'k')};
    const size_t write_size = choices.u16() + 1;
    const size_t read_size = choices.u16() + 1;
    const size_t damaged_at = choices.u16();
    const std::string_view plain = choices.rest();
    require(!ss_decrypt_datagram(key, plain));

    const auto layer = ss_create_layer(key);
    Buffer sealed;
    for (size_t start = 0; start < plain.size(); start += write_size)
        require(layer->encode(plain.substr(start, write_size), sealed));
    std::string stream(sealed.view());
    if (damaged_at < stream.size()) stream[damaged_at] ^= 1;

    Buffer wire, opened, reply;
    bool failed = false;
    for (size_t start = 0; start < stream.size() && !failed; start += read_size) {
        wire.append(std::string_view(stream).substr(start, read_size));
        failed = layer->decode(wire, opened, reply).failed;
    }
    require(failed == (damaged_at < stream.size()) && plain.starts_with(opened.view()));
    require(failed || opened.size() == plain.size());
}
