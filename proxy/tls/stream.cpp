#include "proxy/tls/stream.h"

#include <openssl/err.h>

#include <algorithm>

#include "common/format.h"
#include "proxy/base/crypto.h"
#include "proxy/tls/session_cache.h"

namespace drovel {
namespace {

constexpr size_t kRecordOverhead = 64;
constexpr uint8_t kRandomSplitFrom = 64;

// OpenSSL reads and writes the stream's buffers through a BIO of our own, without a copy in between.
class TlsLayer final : public Layer {
public:
    explicit TlsLayer(const TlsContext& context) : connection_(SSL_new(context.openssl.get())) {
        BIO* bio = connection_ ? BIO_new(method()) : nullptr;
        if (!bio) {
            connection_.reset();
            return;
        }
        BIO_set_data(bio, this);
        BIO_set_init(bio, 1);
        SSL_set_bio(connection(), bio, bio);
        SSL_set_mode(connection(), SSL_MODE_RELEASE_BUFFERS);
    }

    SSL* connection() const { return connection_.get(); }

    void resume_with(TlsPeer peer) {
        peer_ = std::move(peer);
        tls_session_cache_attach(connection(), peer_);
    }

    bool encode(std::string_view plain, Buffer& wire) override {
        use(nullptr, wire);
        wire.prepare(plain.size() + 2 * kRecordOverhead);
        const int result = SSL_write(connection(), plain.data(), static_cast<int>(plain.size()));
        if (result <= 0) error_ = ERR_peek_last_error();
        return result > 0;
    }

    Progress decode(Buffer& wire, Buffer& plain, Buffer& reply) override {
        use(&wire, reply);
        Progress progress;
        int result = 1;
        if (!connected_) {
            result = SSL_do_handshake(connection());
            progress.connected = connected_ = result == 1;
        }
        if (result == 1) result = read_records(wire.size(), plain);

        const int reason = SSL_get_error(connection(), result);
        progress.ended = reason == SSL_ERROR_ZERO_RETURN;
        progress.failed = !progress.ended && reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_NONE;
        if (progress.failed) error_ = ERR_peek_last_error();
        return progress;
    }

    void finish(Buffer& wire) override {
        if (!connected_ || error_ != 0 || (SSL_get_shutdown(connection()) & SSL_SENT_SHUTDOWN)) return;
        use(nullptr, wire);
        SSL_shutdown(connection());
    }

    std::string error_text() const override {
        const char* reason = ERR_reason_error_string(error_);
        const char* library = ERR_lib_error_string(error_);
        return error_ != 0 && reason && library ? common::format("%s in %s", reason, library) : "";
    }

private:
    static const BIO_METHOD* method() {
        static const auto shared = [] {
            common::Pointer<BIO_METHOD, BIO_meth_free> made(BIO_meth_new(BIO_TYPE_SOURCE_SINK, "stream"));
            BIO_meth_set_read(made.get(), bio_read);
            BIO_meth_set_write(made.get(), bio_write);
            BIO_meth_set_ctrl(made.get(),
                              [](BIO*, int command, long, void*) -> long { return command == BIO_CTRL_FLUSH; });
            return made;
        }();
        return shared.get();
    }

    static int bio_read(BIO* bio, char* destination, int size) {
        Buffer* source = static_cast<TlsLayer*>(BIO_get_data(bio))->incoming_;
        BIO_clear_retry_flags(bio);
        if (!source || source->empty()) {
            BIO_set_retry_read(bio);
            return -1;
        }
        const size_t count = source->view().copy(destination, static_cast<size_t>(size));
        source->consume(count);
        return static_cast<int>(count);
    }

    static int bio_write(BIO* bio, const char* bytes, int size) {
        static_cast<TlsLayer*>(BIO_get_data(bio))->outgoing_->append({bytes, static_cast<size_t>(size)});
        return size;
    }

    void use(Buffer* incoming, Buffer& outgoing) {
        incoming_ = incoming;
        outgoing_ = &outgoing;
        ERR_clear_error();
    }

    // Returns the last result of SSL_read. OpenSSL may hold most of a record from before.
    int read_records(size_t wire_size, Buffer& plain) {
        const size_t room = wire_size + SSL3_RT_MAX_PLAIN_LENGTH + 1;
        char* destination = plain.prepare(room);
        size_t filled = 0;
        int result = 0;
        while ((result = SSL_read(connection(), destination + filled, static_cast<int>(room - filled))) > 0) {
            filled += static_cast<size_t>(result);
        }
        plain.commit(filled);
        return result;
    }

    TlsPeer peer_;
    common::Pointer<SSL, SSL_free> connection_;
    Buffer* incoming_ = nullptr;  // these two only during a call
    Buffer* outgoing_ = nullptr;
    unsigned long error_ = 0;
    bool connected_ = false;
};

void split_tls_writes(Stream& stream, uint8_t size) {
    if (size >= kRandomSplitFrom) size = 32 + (random_bytes(1).front() & 31);
    if (size != 0) stream.split_writes(size);
}

}  // namespace

SSL* tls_client_stream_create(Stream& stream, const SocketAddress& peer, const TlsSettings& settings,
                              uint8_t split_size) {
    auto layer = std::make_unique<TlsLayer>(*settings.context);
    SSL* connection = layer->connection();
    const std::string& name = settings.sni_hostname;
    if (!connection || (!name.empty() && !SSL_set_tlsext_host_name(connection, name.c_str()))) return nullptr;
    SSL_set_connect_state(connection);
    layer->resume_with({settings.context->openssl.get(), peer, name});
    split_tls_writes(stream, split_size);
    stream.add_layer(std::move(layer));
    return connection;
}

bool tls_server_stream_create(Stream& stream, const TlsContext& context) {
    auto layer = std::make_unique<TlsLayer>(context);
    if (!layer->connection()) return false;
    SSL_set_accept_state(layer->connection());
    stream.add_layer(std::move(layer));
    return true;
}

}  // namespace drovel
