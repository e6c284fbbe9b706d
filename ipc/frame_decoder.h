// Cuts the byte stream of one pipe connection into frames.
#pragma once

#include "ipc/frame.h"

namespace ipc {

// Failed and legacy are both final: such a decoder takes and yields nothing more.
struct FrameDecoder {
    Bytes buffer;
    size_t consumed = 0;  // bytes at the front of the buffer that belong to frames already taken
    bool failed = false;
    bool legacy = false;  // the peer speaks protocol version 1; the buffer keeps its first bytes
    bool first_byte_seen = false;
};

inline FrameDecoder frame_decoder_init() {
    return {};
}

// False when the stream is no longer good. A bad header is reported before its payload arrives.
bool frame_decoder_feed(FrameDecoder& decoder, ByteView bytes);

// Takes the next complete frame. The frames before a bad header are all delivered.
bool frame_decoder_next(FrameDecoder& decoder, FrameHeader& header, Bytes& payload);

inline bool frame_decoder_failed(const FrameDecoder& decoder) {
    return decoder.failed;
}

inline bool frame_decoder_is_legacy(const FrameDecoder& decoder) {
    return decoder.legacy;
}

// The bytes received and not yet taken.
inline ByteView frame_decoder_pending(const FrameDecoder& decoder) {
    return ByteView(decoder.buffer).subspan(decoder.consumed);
}

inline size_t frame_decoder_buffered(const FrameDecoder& decoder) {
    return frame_decoder_pending(decoder).size();
}

}  // namespace ipc
