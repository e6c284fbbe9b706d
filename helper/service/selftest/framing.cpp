#include <map>

#include "helper/service/selftest/selftest.h"
#include "ipc/commands.h"
#include "ipc/frame_decoder.h"
#include "ipc/payloads.h"

namespace helper {
namespace {

using namespace ipc;

struct Frame {
    FrameHeader header;
    Bytes payload;

    bool operator==(const Frame&) const = default;
};

FrameHeader header_of(FrameKind kind, uint32_t id, uint32_t length, HelperStatus status = HelperStatus::ok) {
    return frame_header_init(kind, 1, status, id, length);
}

Frame patterned(const FrameHeader& header, uint8_t start) {
    Frame frame{header, Bytes(header.payload_length)};
    for (size_t index = 0; index < frame.payload.size(); ++index)
        frame.payload[index] = static_cast<uint8_t>(start + 7 * index);
    return frame;
}

Bytes stream_of(const std::vector<Frame>& frames) {
    Bytes stream;
    for (const Frame& frame : frames) {
        for (const uint8_t byte : bytes_of(frame.header)) stream.push_back(byte);
        for (const uint8_t byte : frame.payload) stream.push_back(byte);
    }
    return stream;
}

// Feeds the stream in chunks and takes every frame that comes out.
std::vector<Frame> decode(FrameDecoder& decoder, ByteView stream, size_t chunk = SIZE_MAX) {
    std::vector<Frame> frames;
    while (!stream.empty()) {
        const size_t count = std::min(chunk, stream.size());
        frame_decoder_feed(decoder, stream.first(count));
        stream = stream.subspan(count);
        for (Frame frame{}; frame_decoder_next(decoder, frame.header, frame.payload);) frames.push_back(frame);
    }
    return frames;
}

class FramingSelftest {
public:
    bool run() {
        good_headers();
        damaged_headers();
        request_sizes();
        reply_sizes();
        reassembly();
        legacy_clients();
        broken_streams();
        partial_header();
        return tally_.conclude("framing");
    }

private:
    void expect(bool passed, const char* name, size_t number = 0) {
        tally_.expect(passed, "framing: %s (case %zu)", name, number);
    }

    void good_headers() {
        expect(frame_header_valid(header_of(FrameKind::request, 1, 0)), "request header valid");
        expect(frame_header_valid(header_of(FrameKind::reply, 1, 8)), "reply header valid");
        expect(frame_header_valid(header_of(FrameKind::reply, 1, 0, HelperStatus::resetting)),
               "error reply header valid");
        expect(frame_header_valid(header_of(FrameKind::event, 0, 4)), "event header valid");
        expect(frame_header_valid(header_of(FrameKind::cancel, 1, 0)), "cancel header valid");
        expect(frame_header_valid(header_of(FrameKind::request, 0xFFFFFFFF, 32748)), "max payload valid");
    }

    void damaged_headers() {
        using Damage = void (*)(FrameHeader&);
        constexpr Damage kDamages[] = {
            [](FrameHeader& h) { h.magic[0] = 'X'; },
            [](FrameHeader& h) { h.magic[1] = 'X'; },
            [](FrameHeader& h) { h.magic[2] = 'X'; },
            [](FrameHeader& h) { h.magic[3] = '1'; },
            [](FrameHeader& h) { h.magic[0] = 0x01; },
            [](FrameHeader& h) { h.status = HelperStatus::error; },
            [](FrameHeader& h) { h.reserved = 1; },
            [](FrameHeader& h) { h.version = 3; },
            [](FrameHeader& h) { h.version = 1; },
            [](FrameHeader& h) { h.kind = FrameKind{0}; },
            [](FrameHeader& h) { h.kind = FrameKind{5}; },
            [](FrameHeader& h) { h.kind = FrameKind::event; },
            [](FrameHeader& h) { h = header_of(FrameKind::event, 0, h.payload_length, HelperStatus{1}); },
            [](FrameHeader& h) { h = header_of(FrameKind::cancel, h.request_id, 1); },
            [](FrameHeader& h) { h.request_id = 0; },
            [](FrameHeader& h) { h.payload_length = 0xFFFFFFFF; },
            [](FrameHeader& h) { h.payload_length = 32749; },
        };
        for (size_t number = 0; number < std::size(kDamages); ++number) {
            FrameHeader header = header_of(FrameKind::request, 7, 251);
            kDamages[number](header);
            expect(!frame_header_valid(header), "corrupted header rejected", number);
        }
    }

    void request_sizes() {
        const std::map<int, std::vector<uint8_t>> codes_by_size = {
            {-1, {0, 2, 5, 6, 8, 13, 27, 32, 34, 49}},
            {0, {1, 14, 25, 26, 39, 40, 41, 44, 45}},
            {4, {21, 36, 46}},
            {251, {4, 9, 10, 11, 12, 15, 16, 17, 18, 24, 29, 30, 33, 43, 47, 48}},
            {514, {28}},
            {763, {22}},
            {772, {23}},
            {1024, {7, 19, 31, 35, 37, 38, 42}},
            {1028, {3}},
            {1039, {20}},
        };
        for (const auto& [size, codes] : codes_by_size) {
            for (const uint8_t code : codes) {
                expect(request_payload_size(HelperCommand{code}) == size, "request payload size", code);
            }
        }
    }

    void reply_sizes() {
        size_t number = 0;
        const auto expect_rule = [&](uint8_t code, size_t length, bool valid) {
            expect(reply_payload_valid(HelperCommand{code}, length) == valid, "reply payload rule", number++);
        };
        constexpr std::pair<uint8_t, size_t> kLongest[] = {
            {1, 8},  {3, 251}, {16, 16},    {17, 256},   {23, 8},    {26, 4376}, {28, 8}, {29, 1024}, {41, 1},
            {45, 7}, {46, 16}, {47, 18436}, {48, 16392}, {15, 4096}, {43, 4096}, {4, 0},  {31, 0},
        };
        for (const auto& [code, length] : kLongest) {
            expect_rule(code, length, true);
            expect_rule(code, length + 1, false);
        }
        for (const uint8_t text_command : {15, 43}) expect_rule(text_command, 0, true);
        for (const uint8_t code : {1, 2, 27, 48}) expect_rule(code, 0, false);
    }

    void reassembly() {
        const std::vector frames = {
            patterned(header_of(FrameKind::request, 1, 0), 0),
            patterned(header_of(FrameKind::request, 2, 251), 1),
            patterned(header_of(FrameKind::reply, 2, 1, HelperStatus::unauthorized), 2),
            patterned(header_of(FrameKind::event, 0, 64), 3),
            patterned(header_of(FrameKind::reply, 3, kMaxPayloadSize), 4),
            patterned(header_of(FrameKind::cancel, 4, 0), 5),
            patterned(header_of(FrameKind::request, 5, 1028), 6),
        };
        const Bytes stream = stream_of(frames);
        for (const size_t chunk : std::initializer_list<size_t>{1, 7, 19, 20, 21, 33, 4096, stream.size()}) {
            FrameDecoder decoder = frame_decoder_init();
            const bool intact = decode(decoder, stream, chunk) == frames && frame_decoder_buffered(decoder) == 0;
            expect(intact && !frame_decoder_failed(decoder) && !frame_decoder_is_legacy(decoder), "decoder reassembly",
                   chunk);
        }
    }

    void legacy_clients() {
        expect(is_legacy_first_byte(0x01), "legacy prefix 0x01");
        expect(!is_legacy_first_byte('I'), "magic is not legacy");
        expect(!is_legacy_first_byte(0), "zero is not legacy");

        const Bytes message = {0x01, 0x01, 0x00};
        FrameDecoder decoder = frame_decoder_init();
        Frame frame{};
        expect(!frame_decoder_feed(decoder, message) && frame_decoder_is_legacy(decoder) &&
                   !frame_decoder_failed(decoder) && !frame_decoder_next(decoder, frame.header, frame.payload) &&
                   std::ranges::equal(frame_decoder_pending(decoder), message),
               "legacy first byte");
        expect(!frame_decoder_feed(decoder, message) && frame_decoder_buffered(decoder) == 3, "legacy accepts no more");
    }

    void broken_streams() {
        const std::vector good = {patterned(header_of(FrameKind::request, 1, 4), 9)};
        const Bytes garbage(sizeof(FrameHeader), 0xAA);

        Bytes both = stream_of(good);
        both.resize(both.size() + garbage.size(), garbage.front());
        FrameDecoder at_once = frame_decoder_init();
        expect(decode(at_once, both) == good, "frames before the bad one still decode");
        expect(frame_decoder_failed(at_once), "bad magic breaks the stream after the good frame");

        FrameDecoder in_turn = frame_decoder_init();
        expect(decode(in_turn, stream_of(good)) == good, "first frame decodes before the bad one arrives");
        expect(!frame_decoder_feed(in_turn, garbage) && frame_decoder_failed(in_turn), "bad magic after a good frame");

        FrameDecoder oversize = frame_decoder_init();
        expect(!frame_decoder_feed(oversize, bytes_of(header_of(FrameKind::request, 1, 32749))),
               "oversize payload length");
    }

    void partial_header() {
        const std::vector frames = {patterned(header_of(FrameKind::request, 1, 0), 0)};
        const Bytes stream = stream_of(frames);
        FrameDecoder decoder = frame_decoder_init();
        expect(decode(decoder, ByteView(stream).first(19)).empty() && frame_decoder_buffered(decoder) == 19,
               "partial header waits");
        expect(decode(decoder, ByteView(stream).last(1)) == frames, "header completes");
    }

    SelftestTally tally_;
};

}  // namespace

bool framing_selftest() {
    return FramingSelftest().run();
}

}  // namespace helper
