// A small HTTP/1.1 client: one request on one connection, for DNS over HTTPS.
#pragma once

#include "proxy/base/uri.h"
#include "proxy/session/session.h"

namespace drovel {

class http_request {
public:
    // Takes the reply's body, or nothing after a failure. It may destroy the request.
    using OnFinished = std::function<void(std::optional<std::string> body)>;

    // Null, after an error line, for a URI without a host or a path.
    static std::unique_ptr<http_request> create(std::string_view method, const std::string& uri);
    ~http_request();

    void set_header(std::string line) { headers_.set(std::move(line)); }
    void set_body(std::string body) { body_ = std::move(body); }
    const std::string& host() const { return uri_.host; }

    std::string build() const;

    // Goes directly to one of the addresses. An https server must have a certificate for the URI's host.
    void send(proxy_session& owner, const AddressList& addresses, OnFinished on_finished);

private:
    void on_connected(StreamPtr stream);
    void read_reply();
    void finish(std::optional<std::string> body);

    Uri uri_;
    std::string request_line_;
    HeaderList headers_;
    std::optional<std::string> body_;
    proxy_session* waiting_owner_ = nullptr;  // while the pool works for it
    StreamPtr stream_;
    OnFinished on_finished_;
};

}  // namespace drovel
