#include "proxy/net/stream.h"

#include <event2/event.h>

#include <algorithm>

#include "proxy/platform/held_sends.h"

namespace drovel {
namespace {

// A busy stream is read this often before the others get their turn.
constexpr int kReadsPerTurn = 16;

// A handler may replace itself, so a copy of it runs.
template <typename Handler, typename... Arguments>
void call(Handler handler, Arguments... arguments) {
    if (handler) handler(arguments...);
}

}  // namespace

void StreamCloser::operator()(Stream* stream) const {
    stream->close();
    dispose_later(std::shared_ptr<Stream>(stream));
}

StreamPtr Stream::create(Socket socket, size_t watermark) {
    return StreamPtr(new Stream(std::move(socket), watermark));
}

Stream::Stream(Socket socket, size_t watermark)
    : socket_(std::move(socket)),
      readable_(socket_.get(), EV_READ | EV_PERSIST, [this](short) { on_readable(); }),
      writable_(socket_.get(), EV_WRITE, [this](short) { on_writable(); }),
      silence_([this] { call(handlers.event, StreamEvent::timeout); }),
      watermark_(watermark) {
    update_reading();
}

void Stream::add_layer(std::unique_ptr<Layer> layer) {
    Stage& stage = stages_.emplace_back();
    stage.layer = std::move(layer);
    stage.undecoded.append(input_.take(input_.size()));

    // With nothing to decode, a layer only says its greeting.
    Buffer nothing;
    Buffer greeting;
    if (stage.layer->decode(nothing, input_, greeting).failed) return fail_writing(0);
    write_through(std::prev(stages_.end()), greeting.view());
}

void Stream::set_watermark(size_t watermark) {
    watermark_ = watermark;
    update_reading();
}

void Stream::set_reading(bool reading) {
    reading_ = reading;
    update_reading();
}

void Stream::set_timeout(std::chrono::seconds timeout) {
    timeout_ = timeout;
    timeout.count() != 0 ? silence_.add(timeout) : silence_.remove();
}

void Stream::write(std::string_view bytes, bool more_follows) {
    if (!output_ended_) write_through(stages_.end(), bytes, more_follows);
}

void Stream::release_held() {
    if (hold_.at_rest().release) release_held_sends(socket_.get(), false);
}

void Stream::shutdown_sending() {
    if (output_ended_) return;
    finish_layers();
    output_ended_ = true;
    flush();
}

void Stream::split_writes(size_t size) {
    write_size_ = size;
    set_tcp_nodelay(socket_);
}

std::string Stream::layer_error_text() const {
    std::string text;
    for (const Stage& stage : stages_) text += stage.layer->error_text();
    return text;
}

bool Stream::wants_input() const {
    return reading_ && !input_ended_ && input_.size() < watermark_;
}

void Stream::update_reading() {
    if (watching_input_ == wants_input()) return;
    watching_input_ = !watching_input_;
    readable_.set_added(watching_input_);
}

void Stream::on_readable() {
    int reads = 0;
    bool filled = false;
    while (reads < kReadsPerTurn && wants_input()) {
        ++reads;
        filled = receive(stages_.empty() ? watermark_ - input_.size() : kRelayWatermark);
        if (!filled) break;
    }
    more_input_follows_ = false;
    update_reading();
    if (filled && reads == kReadsPerTurn && goes_on_next_turn()) return;
    if (std::exchange(rest_due_, false)) call(handlers.rested);
}

// After a turn whose reads all filled what they asked for: the loop's next turn reads on, and its sends take what is
// held along, so this is no rest.
bool Stream::goes_on_next_turn() const {
    if constexpr (!kHeldSendsWaitForTheNextTurn) return false;
    return wants_input() && bytes_waiting(socket_.get()) != 0;
}

// Reads once and tells the handlers. True when more may be waiting.
bool Stream::receive(size_t wanted) {
    const size_t unread = input_.size();
    Buffer& arrivals = stages_.empty() ? input_ : stages_.front().undecoded;
    const auto count = recv(socket_.get(), arrivals.prepare(wanted), static_cast<int>(wanted), 0);
    const int error = count < 0 ? socket_error() : 0;
    arrivals.commit(count > 0 ? static_cast<size_t>(count) : 0);
    if (static_cast<size_t>(count) != wanted) waiting_.forget();
    more_input_follows_ = static_cast<size_t>(count) == wanted && more_waits(static_cast<size_t>(count));
    rest_due_ |= more_input_follows_;
    if (count <= 0) {
        if (is_not_yet(error)) return false;
        if (error != 0) error_ = error;
        report(count == 0 ? StreamEvent::end_of_file : StreamEvent::error);
        return false;
    }

    if (timeout_.count() != 0) silence_.add(timeout_);
    if (std::exchange(write_size_, SIZE_MAX) != SIZE_MAX) set_tcp_nodelay(socket_, false);
    const Layer::Progress progress = decode();
    const bool has_news = input_.size() > unread;
    if (progress.connected) call(handlers.event, StreamEvent::connected);
    if (has_news && !input_.empty()) call(handlers.read);
    if (progress.failed || progress.ended) report(progress.failed ? StreamEvent::error : StreamEvent::end_of_file);
    return static_cast<size_t>(count) == wanted;
}

// After a read that filled all it asked for; one that did not found all there was.
bool Stream::more_waits(size_t count) {
    if constexpr (!kHoldOnlyWhileInputWaits) return true;
    return waiting_.after_full_read(count, [this] { return bytes_waiting(socket_.get()); });
}

Layer::Progress Stream::decode() {
    Layer::Progress total;
    for (auto stage = stages_.begin(); stage != stages_.end(); ++stage) {
        const auto next = std::next(stage);
        Buffer reply;
        const auto progress =
            stage->layer->decode(stage->undecoded, next == stages_.end() ? input_ : next->undecoded, reply);
        write_through(stage, reply.view());
        total.connected |= progress.connected;
        total.ended |= progress.ended;
        total.failed |= progress.failed;
    }
    return total;
}

void Stream::report(StreamEvent event) {
    if (failure_reported_) return;
    if (write_failed_) event = StreamEvent::error;
    input_ended_ = true;
    if (event == StreamEvent::error) {
        failure_reported_ = write_failed_ = true;
        output_.clear();
        writable_.remove();
    }
    update_reading();
    call(handlers.event, event);
}

// Encodes with the stages before `end`, the outermost last, and sends.
void Stream::write_through(StageIterator end, std::string_view bytes, bool more_follows) {
    if (bytes.empty() || write_failed_ || output_ended_) return;
    if (end == stages_.begin()) {
        if (output_.empty()) bytes.remove_prefix(send_some(bytes, more_follows));
        if (bytes.empty() || write_failed_) return;
        output_.append(bytes);
        writable_.add();
        return;
    }
    const auto stage = std::prev(end);
    Buffer encoded;
    if (!stage->layer->encode(bytes, encoded)) return fail_writing(0);
    write_through(stage, encoded.view(), more_follows);
}

void Stream::finish_layers() {
    for (auto stage = stages_.end(); stage != stages_.begin();) {
        Buffer farewell;
        (--stage)->layer->finish(farewell);
        write_through(stage, farewell.view());
    }
}

// How many bytes the socket took.
size_t Stream::send_some(std::string_view bytes, bool more_follows) {
    if (bytes.empty()) return 0;
    const HoldStep step = hold_.before_send(more_follows);
    if (step.hold) start_holding_sends(socket_.get());
    if (step.release) release_held_sends(socket_.get(), true);
    const int flags = step.held ? held_send_flags() : 0;
    size_t sent = 0;
    while (sent < bytes.size()) {
        const std::string_view piece = bytes.substr(sent, write_size_);
        const auto count = send(socket_.get(), piece.data(), static_cast<int>(piece.size()), flags);
        if (count < 0) {
            if (!is_not_yet(socket_error())) fail_writing(socket_error());
            break;
        }
        sent += static_cast<size_t>(count);
        if (static_cast<size_t>(count) < piece.size()) break;
    }
    return sent;
}

// What waited for room is not held: nothing may follow it.
void Stream::flush() {
    output_.consume(send_some(output_.view(), false));
    if (write_failed_) return;
    if (!output_.empty()) {
        writable_.add();
    } else if (output_ended_) {
        release_held();
        shutdown(socket_.get(), kShutdownSending);
    }
}

void Stream::on_writable() {
    if (write_failed_) return report_write_failure();
    flush();
    if (!write_failed_ && output_.empty()) call(handlers.drained);
}

void Stream::fail_writing(int error) {
    error_ = error;
    write_failed_ = true;
    output_.clear();
    writable_.activate(EV_WRITE);
}

// A peer that answered and then hung up is heard out first.
void Stream::report_write_failure() {
    while (!input_ended_ && receive(kRelayWatermark)) {
    }
    report(StreamEvent::error);
}

void Stream::close() {
    handlers = {};
    finish_layers();
    input_ended_ = output_ended_ = write_failed_ = failure_reported_ = true;
    update_reading();
    writable_.remove();
    silence_.remove();
    socket_.reset();
}

}  // namespace drovel
