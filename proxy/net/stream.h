// A buffered TCP connection on the event loop, with any layers around its bytes.
// It reads a whole watermark at a time and writes at once: system calls and loop turns decide the relay's speed.
#pragma once

#include <functional>
#include <list>
#include <memory>

#include "proxy/base/buffer.h"
#include "proxy/base/event_loop.h"
#include "proxy/net/layer.h"
#include "proxy/net/send_hold.h"
#include "proxy/net/socket.h"

namespace drovel {

// How much unread input a stream takes while it negotiates and while it relays.
inline constexpr size_t kHandshakeWatermark = 1300;
inline constexpr size_t kRelayWatermark = 16419;

enum class StreamEvent {
    connected,    // a layer's handshake has finished
    end_of_file,  // the peer sends no more, but may still read
    error,        // both directions are dead; all that had arrived was handed out before
    timeout,
};

class Stream;

struct StreamCloser {
    void operator()(Stream* stream) const;
};

// Dropping the pointer closes the stream and silences its handlers. A handler may do that.
using StreamPtr = std::unique_ptr<Stream, StreamCloser>;

class Stream {
public:
    // Handlers run only from the loop, never inside a call on the stream.
    struct Handlers {
        std::function<void()> read;     // more input has arrived
        std::function<void()> drained;  // output that had to wait is written
        std::function<void(StreamEvent)> event;
        std::function<void()> rested;  // reading has stopped for now after a read that more followed
    };

    static StreamPtr create(Socket socket, size_t watermark);

    // Wraps everything that is written, and still unread, from now on.
    void add_layer(std::unique_ptr<Layer> layer);

    Buffer& input() { return input_; }

    // Reading rests while this much input is unread. Call it again after consuming input outside the read handler.
    void set_watermark(size_t watermark);
    void set_reading(bool reading);

    // Of silence from the peer.
    void set_timeout(std::chrono::seconds timeout);
    void clear_timeout() { set_timeout({}); }

    // With `more_follows` the bytes may wait for the next write, until `release_held` at the latest.
    void write(std::string_view bytes, bool more_follows = false);
    void release_held();

    // In the read handler: the read filled all it asked for, and more is on its way.
    bool more_input_follows() const { return more_input_follows_; }
    size_t queued() const { return output_.size(); }

    // Ends this direction, after what is queued.
    void shutdown_sending();

    // Sends in segments of this size until the peer has said something.
    void split_writes(size_t size);

    const Socket& socket() const { return socket_; }

    // After an error event: the socket's error or 0, and a layer's reason or nothing.
    int error() const { return error_; }
    std::string layer_error_text() const;

    Handlers handlers;

private:
    friend StreamCloser;

    struct Stage {
        std::unique_ptr<Layer> layer;
        Buffer undecoded;
    };
    using StageIterator = std::list<Stage>::iterator;

    Stream(Socket socket, size_t watermark);

    bool wants_input() const;
    void update_reading();
    void on_readable();
    bool goes_on_next_turn() const;
    bool receive(size_t wanted);
    bool more_waits(size_t count);
    Layer::Progress decode();
    void report(StreamEvent event);

    void write_through(StageIterator end, std::string_view bytes, bool more_follows = false);
    void finish_layers();
    size_t send_some(std::string_view bytes, bool more_follows);
    void flush();
    void on_writable();
    void fail_writing(int error);
    void report_write_failure();
    void close();

    Socket socket_;
    Event readable_;
    Event writable_;
    Timer silence_;
    std::list<Stage> stages_;  // the socket's side first
    Buffer input_;
    Buffer output_;  // encoded, as the socket takes it
    size_t watermark_;
    SendHold hold_;
    WaitingInput waiting_;
    size_t write_size_ = SIZE_MAX;
    std::chrono::seconds timeout_{};
    int error_ = 0;
    bool reading_ = true;
    bool watching_input_ = false;
    bool more_input_follows_ = false;
    bool rest_due_ = false;
    bool input_ended_ = false;
    bool output_ended_ = false;
    bool write_failed_ = false;
    bool failure_reported_ = false;
};

}  // namespace drovel
