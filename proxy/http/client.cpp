#include "proxy/http/client.h"

#include "proxy/base/parsing.h"
#include "proxy/upstream/connection_pool.h"

namespace drovel {
namespace {

constexpr size_t kLargestReply = 2 * kLargestHead;

size_t announced_length(const HeaderList& headers) {
    for (const std::string_view name : {"Transfer-Length:", "Content-Length:"}) {
        const long long length = leading_number(headers.value(name).value_or("")).value_or(0);
        if (length > 0) return static_cast<size_t>(length);
    }
    return 0;
}

}  // namespace

std::unique_ptr<http_request> http_request::create(std::string_view method, const std::string& uri) {
    auto request = std::make_unique<http_request>();
    const Uri& parts = request->uri_ = parse_uri(uri).value_or(Uri{});
    if (parts.host.empty() || parts.path.empty()) {
        log_error(nullptr, "No %s in URI %s", parts.host.empty() ? "hostname" : "path", uri.c_str());
        return nullptr;
    }
    request->request_line_ =
        std::string(method) + " " + parts.path + (parts.query ? "?" + *parts.query : "") + " HTTP/1.1";
    request->set_header("Host: " + parts.host);
    return request;
}

http_request::~http_request() {
    if (waiting_owner_) outbound_pool->forget_session(*waiting_owner_);
}

std::string http_request::build() const {
    std::string bytes = request_line_ + "\r\n";
    for (const std::string& line : headers_.lines()) bytes.append(line).append("\r\n");
    if (body_) bytes += common::format("Content-Length: %zu\r\n", body_->size());
    return bytes + "\r\n" + body_.value_or("");
}

void http_request::send(proxy_session& owner, const AddressList& addresses, OnFinished on_finished) {
    waiting_owner_ = &owner;
    on_finished_ = std::move(on_finished);
    pool_options options{.cp_connection_failure_ttl = 0, .cp_host_size = 1};
    if (uri_.scheme == "https") options.tls = default_tls_settings(uri_.host);
    outbound_pool->start_connection(
        owner, addresses, options, CP_FLAG_HOST,
        {[this](PooledConnection connection) { on_connected(std::move(connection.stream)); },
         [this] { finish(std::nullopt); }});
}

void http_request::on_connected(StreamPtr stream) {
    waiting_owner_ = nullptr;
    stream_ = std::move(stream);
    stream_->handlers = {.read = [this] { read_reply(); }, .event = [this](StreamEvent) { finish(std::nullopt); }};
    stream_->set_watermark(kLargestReply);
    stream_->write(build());
}

void http_request::read_reply() {
    const std::string_view bytes = stream_->input().view();
    const auto head = parse_head(bytes);
    if (head && bytes.size() - head->size >= announced_length(head->headers))
        return finish(std::string(bytes.substr(head->size)));
    if (bytes.size() >= kLargestReply) finish(std::nullopt);
}

void http_request::finish(std::optional<std::string> body) {
    waiting_owner_ = nullptr;
    stream_.reset();
    std::exchange(on_finished_, nullptr)(std::move(body));
}

}  // namespace drovel
