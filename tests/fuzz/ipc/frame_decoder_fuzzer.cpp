// However a stream is cut into reads, the decoder yields the same frames, and they encode back to the stream.
// The input's first byte is the size of the reads.
#include <algorithm>
#include <cstdlib>

#include "ipc/frame_decoder.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

ipc::Bytes decode_and_encode(ipc::ByteView stream, size_t read_size) {
    ipc::FrameDecoder decoder = ipc::frame_decoder_init();
    ipc::Bytes encoded;
    for (size_t at = 0; at < stream.size(); at += read_size) {
        const bool good = ipc::frame_decoder_feed(decoder, stream.subspan(at, std::min(read_size, stream.size() - at)));
        require(good != (ipc::frame_decoder_failed(decoder) || ipc::frame_decoder_is_legacy(decoder)));

        ipc::FrameHeader header;
        for (ipc::Bytes payload; ipc::frame_decoder_next(decoder, header, payload);) {
            require(ipc::frame_header_valid(header));
            const ipc::Bytes frame =
                ipc::encode_frame(header.kind, header.type, header.status, header.request_id, payload).value();
            encoded.insert(encoded.end(), frame.begin(), frame.end());
        }
    }
    return encoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const ipc::ByteView stream(data + 1, size - 1);
    const ipc::Bytes encoded = decode_and_encode(stream, size_t{data[0]} + 1);
    require(encoded.size() <= stream.size() && std::ranges::equal(encoded, stream.first(encoded.size())));
    require(encoded == decode_and_encode(stream, stream.size()));
    return 0;
}
