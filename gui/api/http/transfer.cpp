#include "gui/api/http/transfer.h"

#include <algorithm>

#include "common/utf.h"
#include "gui/api/http/easy_handle_pool.h"
#include "gui/api/http/response_head.h"
#include "gui/api/http/trust_store.h"
#include "gui/api/network_environment.h"
#include "gui/runtime/logger.h"

#include <openssl/ssl.h>

namespace {

constexpr long kLowSpeedSeconds = 15;
constexpr long kLowSpeedBytesPerSecond = 1024;
constexpr long kMaxRedirects = 10;
constexpr uint64_t kMaxReservedBody = 8 << 20;  // a false Content-Length reserves no more
// Ten times the INFO reply of an account with 5,000 servers and 10,640 properties (5.4 MiB). Decoded bytes count,
// since a packed reply of a few hundred kilobytes can inflate to gigabytes.
constexpr size_t kMaxBody = 54 << 20;
constexpr char kFallbackDnsServers[] = "1.1.1.1,9.9.9.9,149.112.112.112";

using StringList = common::Pointer<curl_slist, curl_slist_free_all>;

void append(StringList& list, const std::string& text) {
    curl_slist* head = curl_slist_append(list.get(), text.c_str());
    if (!list) list.reset(head);
}

class CURLConnection {
public:
    explicit CURLConnection(const TransferPlan& plan) : plan_(plan), easy_(EasyHandlePool::instance().acquire()) {}

    void configure_easy_handle();
    TransferResult perform();

private:
    template <typename Value>
    void set(CURLoption option, Value value) {
        curl_easy_setopt(easy_.get(), option, value);
    }

    template <typename Value>
    Value info(CURLINFO name) const {
        Value value{};
        curl_easy_getinfo(easy_.get(), name, &value);
        return value;
    }

    void set_limits();
    void set_proxy();
    void set_request();
    void set_receivers();
    void set_trust();
    void set_name_servers();
    void set_resolve_entries();

    TransferResult failure(CURLcode code) const;
    TransferResult answer();
    std::string http_version() const;

    static size_t curl_read_callback(char* buffer, size_t size, size_t count, void* connection);
    static int curl_seek_callback(void* connection, curl_off_t offset, int origin);
    static size_t curl_header_callback(char* data, size_t size, size_t count, void* connection);
    static size_t curl_write_callback(char* data, size_t size, size_t count, void* connection);
    static int curl_progress_callback(void* connection, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int curl_debug_callback(CURL*, curl_infotype type, char* data, size_t size, void*);
    static CURLcode curl_ssl_ctx_callback(CURL*, void* context, void*);

    const TransferPlan& plan_;
    StringList header_list_;
    StringList resolve_list_;
    size_t read_position_ = 0;
    ResponseHead head_;
    Bytes response_body_;
    bool body_too_large_ = false;
    ArrivalTime date_arrival_;
    EasyHandle easy_;  // last, since it points at the others
};

void CURLConnection::configure_easy_handle() {
    set(CURLOPT_DEBUGFUNCTION, curl_debug_callback);
    set(CURLOPT_VERBOSE, long{plan_.verbose});
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PIPEWAIT, 1L);
    set_limits();
    set_proxy();
    set_request();
    set_receivers();
    set_trust();
    set_name_servers();
    set_resolve_entries();
}

void CURLConnection::set_limits() {
    set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(plan_.connect_timeout.count()));
    set(CURLOPT_TIMEOUT, static_cast<long>(plan_.total_timeout.count()));
    set(CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    set(CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    set(CURLOPT_FOLLOWLOCATION, long{plan_.follows_redirects});
    set(CURLOPT_MAXREDIRS, plan_.follows_redirects ? kMaxRedirects : 0L);
}

void CURLConnection::set_proxy() {
    set(CURLOPT_PROXY, plan_.proxy.c_str());  // the empty text also keeps the environment's proxy out
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (plan_.proxy_type == UpstreamProxyType::Unspecified) return;
    const bool is_socks = plan_.proxy_type == UpstreamProxyType::Socks;
    set(CURLOPT_PROXYTYPE, static_cast<long>(is_socks ? CURLPROXY_SOCKS5_HOSTNAME : CURLPROXY_HTTP));
}

void CURLConnection::set_request() {
    const URLRequest& request = plan_.request;
    for (const auto& [name, value] : request.headers()) append(header_list_, name + ": " + value);
    set(CURLOPT_HTTPHEADER, header_list_.get());
    set(CURLOPT_URL, request.url().to_string().c_str());
    set(CURLOPT_ACCEPT_ENCODING, "gzip");

    if (request.method() == "POST") {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
        set(CURLOPT_READFUNCTION, curl_read_callback);
        set(CURLOPT_READDATA, this);
        set(CURLOPT_SEEKFUNCTION, curl_seek_callback);
        set(CURLOPT_SEEKDATA, this);
    } else if (request.method() != "GET") {
        set(CURLOPT_CUSTOMREQUEST, request.method().c_str());
    }
}

void CURLConnection::set_receivers() {
    set(CURLOPT_HEADERFUNCTION, curl_header_callback);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, curl_write_callback);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_XFERINFOFUNCTION, curl_progress_callback);
    set(CURLOPT_XFERINFODATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
}

void CURLConnection::set_trust() {
    set<const char*>(CURLOPT_CAINFO, nullptr);
    set<const char*>(CURLOPT_CAPATH, nullptr);
    set(CURLOPT_SSL_CTX_FUNCTION, curl_ssl_ctx_callback);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
}

void CURLConnection::set_name_servers() {
    const std::string servers = common::join(network_environment().dns_servers(), ",");
    Logger::print(L"LIBCURL: DNS servers = %S", servers.empty() ? "unset" : servers.c_str());
    if (plan_.uses_fallback_dns) {
        set(CURLOPT_DNS_SERVERS, kFallbackDnsServers);
        Logger::print(L"LIBCURL: DNS servers = %S (fallback)", kFallbackDnsServers);
    } else {
        set(CURLOPT_DNS_SERVERS, servers.empty() ? nullptr : servers.c_str());
    }
}

void CURLConnection::set_resolve_entries() {
    // With "+" an entry expires like any other in the handle's cache; "-" removes it at once.
    for (const auto& [host, address] : plan_.pins) {
        for (const char* port : {":80:", ":443:"}) append(resolve_list_, "+" + host + port + address);
    }
    for (const auto& pin : plan_.dropped_pins) {
        for (const char* port : {":80", ":443"}) append(resolve_list_, "-" + pin.first + port);
    }
    set(CURLOPT_RESOLVE, resolve_list_.get());
}

TransferResult CURLConnection::perform() {
    const CURLcode code = curl_easy_perform(easy_.get());
    const auto received = static_cast<uint64_t>(info<curl_off_t>(CURLINFO_SIZE_DOWNLOAD_T));
    const bool broke_after_the_end = code == CURLE_RECV_ERROR && head_.body_complete(received, plan_.follows_redirects);
    return code == CURLE_OK || broke_after_the_end ? answer() : failure(code);
}

TransferResult CURLConnection::failure(CURLcode code) const {
    const long verdict = code == CURLE_PEER_FAILED_VERIFICATION ? info<long>(CURLINFO_SSL_VERIFYRESULT) : X509_V_OK;
    return {
        .code = code,
        .error_text = body_too_large_ ? "The reply was too large: more than " + std::to_string(kMaxBody) + " bytes"
                                      : curl_easy_strerror(code),
        .host_was_unresolved = code == CURLE_COULDNT_RESOLVE_HOST,
        .certificate_was_out_of_date =
            verdict == X509_V_ERR_CERT_NOT_YET_VALID || verdict == X509_V_ERR_CERT_HAS_EXPIRED,
    };
}

TransferResult CURLConnection::answer() {
    const char* address = info<const char*>(CURLINFO_PRIMARY_IP);
    TransferResult result{.body = std::move(response_body_), .date_arrival = date_arrival_};
    result.response = {
        .url = plan_.request.url(),
        .primary_ip = address ? address : "",
        .status_line = head_.status_line,
        .status = static_cast<int>(info<long>(CURLINFO_RESPONSE_CODE)),
        .http_version = http_version(),
        .headers = head_.headers,
    };
    const char* target = info<const char*>(CURLINFO_REDIRECT_URL);
    if (target && result.response.status / 100 == 3) result.redirect_target = target;
    return result;
}

std::string CURLConnection::http_version() const {
    switch (info<long>(CURLINFO_HTTP_VERSION)) {
        case CURL_HTTP_VERSION_1_0: return "HTTP/1.0";
        case CURL_HTTP_VERSION_1_1: return "HTTP/1.1";
        case CURL_HTTP_VERSION_2_0: return "HTTP/2";
        case CURL_HTTP_VERSION_3: return "HTTP/3";
        default: return parse_status_line(head_.status_line).value_or(StatusLine{}).version;
    }
}

size_t CURLConnection::curl_read_callback(char* buffer, size_t size, size_t count, void* connection) {
    auto& self = *static_cast<CURLConnection*>(connection);
    if (!self.plan_.active) return CURL_READFUNC_ABORT;
    const size_t copied = common::as_text(self.plan_.request.body()).copy(buffer, size * count, self.read_position_);
    self.read_position_ += copied;
    return copied;
}

// libcurl sends the body again after a redirect, and when a kept connection turns out to be dead.
int CURLConnection::curl_seek_callback(void* connection, curl_off_t offset, int origin) {
    if (origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
    static_cast<CURLConnection*>(connection)->read_position_ = 0;
    return CURL_SEEKFUNC_OK;
}

size_t CURLConnection::curl_header_callback(char* data, size_t size, size_t count, void* connection) {
    auto& self = *static_cast<CURLConnection*>(connection);
    if (!self.plan_.active) return 0;
    const std::string_view line(data, size * count);
    self.head_.add_line(line);
    if (common::starts_with_ignoring_case(line, "date:")) {
        self.date_arrival_ = {current_time_value() / (kTimeValuesPerSecond / 1000), GetTickCount64()};
    }
    return line.size();
}

size_t CURLConnection::curl_write_callback(char* data, size_t size, size_t count, void* connection) {
    auto& self = *static_cast<CURLConnection*>(connection);
    if (!self.plan_.active) return CURL_WRITEFUNC_ERROR;
    Bytes& body = self.response_body_;
    const size_t length = size * count;
    if (length > kMaxBody - body.size()) {
        self.body_too_large_ = true;  // and libcurl stops the transfer
        return CURL_WRITEFUNC_ERROR;
    }
    if (body.empty()) body.reserve(std::min(self.head_.content_length().value_or(0), kMaxReservedBody));
    body.insert(body.end(), data, data + length);
    return length;
}

int CURLConnection::curl_progress_callback(void* connection, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CURLConnection*>(connection)->plan_.active ? 0 : 1;
}

int CURLConnection::curl_debug_callback(CURL*, curl_infotype type, char* data, size_t size, void*) {
    if (type == CURLINFO_TEXT && size > 0) {
        Logger::print(L"LIBCURL: %s", common::to_wide(common::trim({data, size})).c_str());
    }
    return 0;
}

CURLcode CURLConnection::curl_ssl_ctx_callback(CURL*, void* context, void*) {
    const TrustStore store = shared_trust_store();
    if (!store) return CURLE_ABORTED_BY_CALLBACK;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), store.get());
    return CURLE_OK;
}

}  // namespace

TransferResult perform_request(const TransferPlan& plan) {
    CURLConnection connection(plan);
    connection.configure_easy_handle();
    return connection.perform();
}
