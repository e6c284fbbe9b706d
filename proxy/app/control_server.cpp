#include "proxy/app/control_server.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/keyvalq_struct.h>
#include <event2/listener.h>

#include <algorithm>
#include <array>
#include <optional>

#include "common/text.h"
#include "proxy/app/control_access.h"
#include "proxy/base/event_loop.h"
#include "proxy/base/log.h"
#include "proxy/base/parsing.h"
#include "proxy/base/state.h"
#include "proxy/http/head.h"
#include "proxy/net/socket.h"
#include "proxy/platform/platform.h"

namespace drovel {
namespace {

constexpr uint16_t kControlPort = 16004;
constexpr int kForbidden = 403;
constexpr int kAlreadyListening = 0;

constexpr std::string_view kIndexPage =
    "<html>\n<title>drovel web interface</title>\n<body>\n<h1>drovel web interface</h1>\n<ul>\n"
    "<li><a href=\"/io\">Data transfer stats</a></li>\n<li><a href=\"/reqs\">Request stats</a></li>\n"
    "</ul>\n</body>\n</html>";
constexpr std::string_view kNotFoundPage =
    "<html>\n<title>Not Found</title>\n<body><h1>File not found</h1>\n"
    "<p>Sorry, but the requested resource wasn't found</p>\n</body>\n</html>";

constexpr std::pair<std::string_view, const char*> kMimeTypes[] = {{"txt", "text/plain"},
                                                                   {"c", "text/plain"},
                                                                   {"h", "text/plain"},
                                                                   {"html", "text/html"},
                                                                   {"htm", "text/htm"},
                                                                   {"css", "text/css"},
                                                                   {"gif", "image/gif"},
                                                                   {"jpg", "image/jpeg"},
                                                                   {"jpeg", "image/jpeg"},
                                                                   {"png", "image/png"},
                                                                   {"pdf", "application/pdf"},
                                                                   {"ps", "application/postsript"},
                                                                   {"pac", "application/x-ns-proxy-autoconfig"}};

const char* mime_type_of(std::string_view file_name) {
    const std::string_view extension = cut_last(file_name, '.').after;
    for (const auto& [known, type] : kMimeTypes) {
        if (common::equals_ignoring_case(extension, known)) return type;
    }
    return "application/misc";
}

void reply(evhttp_request* request, std::string_view body, int status = HTTP_OK, const char* reason = "OK") {
    evbuffer_add(evhttp_request_get_output_buffer(request), body.data(), body.size());
    evhttp_send_reply(request, status, reason, nullptr);
}

void reply_not_found(evhttp_request* request) {
    reply(request, kNotFoundPage, HTTP_NOTFOUND, "Not Found");
}

void serve_io(evhttp_request* request) {
    reply(request, common::format("<html>\n<title>Data transfer statistics</title>\n"
                                  "<body><h1>Data transfer statistics</h1>\n<ul>\n"
                                  "<li>up: %" PRIu64 "</li>\n<li>down: %" PRIu64 "</li>\n</ul>\n</body></html>",
                                  stats.bytes_sent, stats.bytes_received));
}

void serve_reqs(evhttp_request* request) {
    reply(request, common::format("<html>\n<title>Request statistics</title>\n<body><h1>Request statistics</h1>\n<ul>\n"
                                  "<li>Currently active requests: %u</li>\n"
                                  "<li>Maximum concurrently active requests: %u</li>\n"
                                  "<li>Total handled requests: %" PRIu64 "</li>\n</ul>\n</body></html>",
                                  stats.active_sessions.load(), stats.max_concurrent_requests, stats.requests_handled));
}

void serve_file(evhttp_request* request, const std::string& path) {
    File file = file_open_without_links(path);
    if (!file) return reply_not_found(request);
    int64_t size = file_size(file);
    if (size != 0 && evbuffer_add_file(evhttp_request_get_output_buffer(request), file.get(), 0, size) != 0) {
        log_error(nullptr, "Can't send file [OOM]");
        size = 0;
    }
    if (size != 0) file.release();  // the buffer closes it

    const std::string name(cut_last(path, '/').after);
    evkeyvalq* headers = evhttp_request_get_output_headers(request);
    evhttp_add_header(headers, "Content-Type", mime_type_of(name));
    evhttp_add_header(headers, "Content-Length", std::to_string(size).c_str());
    evhttp_add_header(headers, "Cache-Control", "no-cache, no-store, must-revalidate");
    evhttp_add_header(headers, "Pragma", "no-cache");
    evhttp_add_header(headers, "Expires", "0");
    evhttp_add_header(headers, "Content-Disposition", ("attachment; filename=\"" + name + "\"").c_str());
    evhttp_send_reply(request, HTTP_OK, "OK", nullptr);
}

// The value of the one Host header; nothing when there is none or more than one, or when the request line names a
// host of its own, as only requests to a proxy do.
std::optional<std::string_view> host_of(evhttp_request* request) {
    const evhttp_uri* target = evhttp_request_get_evhttp_uri(request);
    if (!target || evhttp_uri_get_host(target)) return std::nullopt;
    std::optional<std::string_view> host;
    const evkeyvalq* headers = evhttp_request_get_input_headers(request);
    for (const evkeyval* header = headers->tqh_first; header; header = header->next.tqe_next) {
        if (!common::equals_ignoring_case(header->key, "Host")) continue;
        if (host) return std::nullopt;
        host = header->value;
    }
    return host;
}

// Headers that only a browser sends: a web page's requests carry them, the helper's never do.
bool comes_from_browser(evhttp_request* request) {
    const evkeyvalq* headers = evhttp_request_get_input_headers(request);
    return std::ranges::any_of(std::array{"Sec-Fetch-Site", "Origin", "Referer"},
                               [&](const char* name) { return evhttp_find_header(headers, name) != nullptr; });
}

// The pages that read the counters or stop the proxy answer the helper service alone.
bool comes_from_helper(evhttp_request* request) {
    return classify_host(host_of(request), kControlPort) == RequestedHost::helper && !comes_from_browser(request);
}

// The folder's files hold the user's bypass rules: a page on another host must not read them.
bool names_this_computer(evhttp_request* request) {
    return classify_host(host_of(request), kControlPort) != RequestedHost::foreign;
}

// A web page or another program sends these as fast as it likes, so they are lines about peers.
void refuse(evhttp_request* request) {
    log_about_peer(LOG_WARN, nullptr,
                   "Refusing a request to the control port that came from a web page or named another host");
    reply(request, "", kForbidden, "Forbidden");
}

}  // namespace

bool ControlServer::start() {
    http_.reset(evhttp_new(event_loop()));
    if (!http_) return log_failure("Couldn't create http base");
    evhttp_set_max_headers_size(http_.get(), kLargestHead);
    evhttp_set_max_body_size(http_.get(), kLargestHead);
    // The server asks for each connection's buffer as it takes the connection: so the port's share of a turn is
    // counted, and a rest learns that it has ended.
    evhttp_set_bevcb(
        http_.get(),
        [](event_base* loop, void* self) {
            static_cast<ControlServer*>(self)->listeners_.accepted();
            static_cast<ControlServer*>(self)->rest_.accepted();
            return bufferevent_socket_new(loop, -1, BEV_OPT_CLOSE_ON_FREE);
        },
        this);
    return install_pages() && bind_to_loopback();
}

// Each page checks the request before it reads or does anything.
bool ControlServer::install_pages() {
    const auto files = [](evhttp_request* request, void* self) {
        names_this_computer(request) ? static_cast<ControlServer*>(self)->serve_path(request) : refuse(request);
    };
    const auto io = [](evhttp_request* request, void*) {
        comes_from_helper(request) ? serve_io(request) : refuse(request);
    };
    const auto reqs = [](evhttp_request* request, void*) {
        comes_from_helper(request) ? serve_reqs(request) : refuse(request);
    };
    const auto term = [](evhttp_request* request, void* self) {
        comes_from_helper(request) ? static_cast<ControlServer*>(self)->serve_term(request) : refuse(request);
    };
    evhttp_set_gencb(http_.get(), files, this);
    if (evhttp_set_cb(http_.get(), "/io", io, nullptr) != 0) return log_failure("Couldn't install http io callback");
    if (evhttp_set_cb(http_.get(), "/reqs", reqs, nullptr) != 0) return log_failure("Couldn't install reqs callback");
    return evhttp_set_cb(http_.get(), "/term", term, this) == 0 || log_failure("Couldn't install http term callback");
}

bool ControlServer::bind_to_loopback() {
    const bool v4 = bind_to(false);
    const bool v6 = bind_to(true);
    if (!v4 && !v6) return log_failure("Couldn't bind internal webserver to loopback on port %u", kControlPort);
    if (!v4 || !v6) log_warn(nullptr, "Couldn't bind internal webserver on %s", v4 ? "IPv6" : "IPv4");
    return true;
}

// Bound as the server would bind it itself, but taking its share of a turn and resting out of sockets as the
// services' listeners do.
bool ControlServer::bind_to(bool is_v6) {
    Socket socket = open_listening_socket({loopback_address(is_v6), kControlPort});
    if (!socket) return false;
    evconnlistener* listener = evconnlistener_new(
        event_loop(), nullptr, nullptr, LEV_OPT_CLOSE_ON_FREE | LEV_OPT_CLOSE_ON_EXEC, kAlreadyListening, socket.get());
    if (!listener) return false;
    socket.release();
    if (!evhttp_bind_listener(http_.get(), listener)) {
        evconnlistener_free(listener);
        return false;
    }
    listeners_.add(listener);
    rest_.watch(listener);
    return true;
}

void ControlServer::serve_term(evhttp_request* request) {
    reply(request, "");
    terminate_();
}

void ControlServer::serve_path(evhttp_request* request) {
    const auto folder = existing_full_path(folder_);
    const auto path = folder ? existing_full_path(*folder + "/" + evhttp_request_get_uri(request)) : std::nullopt;
    if (!path || (path != folder && !path->starts_with(*folder + "/"))) return reply_not_found(request);
    is_regular_file(*path) ? serve_file(request, *path) : reply(request, kIndexPage);
}

}  // namespace drovel
