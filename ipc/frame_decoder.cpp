#include "ipc/frame_decoder.h"

#include <algorithm>
#include <cstring>

namespace ipc {
namespace {

// The next header, once all of it has arrived and unless it is bad, which fails the decoder.
std::optional<FrameHeader> check_next_header(FrameDecoder& decoder) {
    const ByteView pending = frame_decoder_pending(decoder);
    FrameHeader header;
    if (pending.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, pending.data(), sizeof header);
    if (frame_header_valid(header)) return header;
    decoder.failed = true;
    return std::nullopt;
}

void consume(FrameDecoder& decoder, size_t count) {
    // A frame may carry a password, and the buffer lives as long as the connection.
    std::fill_n(decoder.buffer.data() + decoder.consumed, count, 0);
    decoder.consumed += count;

    // Small frames are stepped over, so that a run of them moves no memory.
    if (decoder.consumed < decoder.buffer.size() && decoder.consumed < kMaxFrameSize) return;
    decoder.buffer.erase(decoder.buffer.begin(), decoder.buffer.begin() + static_cast<ptrdiff_t>(decoder.consumed));
    decoder.consumed = 0;
}

}  // namespace

bool frame_decoder_feed(FrameDecoder& decoder, ByteView bytes) {
    if (decoder.failed || decoder.legacy) return false;
    if (bytes.empty()) return true;

    decoder.legacy = !decoder.first_byte_seen && is_legacy_first_byte(bytes.front());
    decoder.first_byte_seen = true;
    decoder.buffer.insert(decoder.buffer.end(), bytes.begin(), bytes.end());
    if (decoder.legacy) return false;

    check_next_header(decoder);
    return !decoder.failed;
}

bool frame_decoder_next(FrameDecoder& decoder, FrameHeader& header, Bytes& payload) {
    if (decoder.failed || decoder.legacy) return false;
    const std::optional<FrameHeader> next = check_next_header(decoder);
    if (!next) return false;
    const size_t frame_size = sizeof(FrameHeader) + next->payload_length;
    if (frame_decoder_buffered(decoder) < frame_size) return false;

    header = *next;
    const ByteView body = frame_decoder_pending(decoder).subspan(sizeof(FrameHeader), next->payload_length);
    payload.assign(body.begin(), body.end());
    consume(decoder, frame_size);
    check_next_header(decoder);
    return true;
}

}  // namespace ipc
