#include "proxy/http/head.h"

#include <algorithm>
#include <set>

#include "common/text.h"
#include "proxy/base/masking.h"
#include "proxy/base/parsing.h"

namespace drovel {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr unsigned kNetworkAuthenticationRequired = 511;

// With its colon; empty when the line has none.
std::string_view name_of(std::string_view line) {
    return line.substr(0, line.find(':') + 1);
}

auto is_named(std::string_view name) {
    return [name](std::string_view line) { return common::starts_with_ignoring_case(line, name); };
}

struct Authority {
    std::string_view host;
    std::optional<uint16_t> port;
};

// The text after "://" (or from the start) up to the path, query or fragment.
std::string_view authority_of(std::string_view target) {
    if (target == "*" || target.starts_with('/')) return {};
    if (const size_t scheme_end = target.find("://"); scheme_end != kNone) target.remove_prefix(scheme_end + 3);
    return target.substr(0, target.find_first_of("?#/"));
}

std::optional<Authority> parse_authority(std::string_view text) {
    if (const Cut user = cut(text, '@'); user.found) text = user.after;
    const Cut sides = cut_last(text, ':');
    if (!sides.found || text.ends_with(']')) return Authority{text};
    const auto port = common::parse_integer<uint16_t>(sides.after);
    if (!port && !sides.after.empty()) return std::nullopt;
    return Authority{sides.before, port};
}

// Three words with one blank between each two.
bool split_request_line(RequestHead& request, std::string_view line) {
    const auto words = common::words(line);
    if (words.size() != 3 || words[0].size() + words[1].size() + words[2].size() + 2 != line.size()) return false;
    request.method = words[0];
    request.target = words[1];
    request.version = words[2];
    return true;
}

bool find_destination(const LogContext* context, RequestHead& request) {
    const std::string_view in_target = authority_of(request.target);
    const auto text = in_target.empty() ? request.headers.value("Host:") : in_target;
    if (!text) {
        log_about_peer(LOG_WARN, context, "No host header in request");
        return false;
    }
    const auto authority = parse_authority(*text);
    if (!authority || authority->host.empty()) {
        log_about_peer(LOG_WARN, context, "Invalid authority form in HTTP request: '%s'",
                       mask_user_information(*text).c_str());
        return false;
    }
    request.host = authority->host;
    request.port = authority->port.value_or(request.port);
    if (in_target.empty()) return true;

    const std::string line = "Host: " + request.host + (authority->port ? ":" + std::to_string(request.port) : "");
    log_yap(context, "Regenerated host header: '%s'", mask_user_information(line).c_str());
    request.headers.set(line);
    return true;
}

bool keeps_connections_alive(std::string_view version) {
    return version == "HTTP/1.1" || version == "HTTP/2.0" || version == "HTTP/3.0";
}

}  // namespace

void HeaderList::add(std::string line) {
    for (const std::string_view single : {"Host:", "Content-Length:"}) {
        if (is_named(single)(line) && has(single)) return;
    }
    lines_.push_back(std::move(line));
}

void HeaderList::set(std::string line) {
    const auto existing = std::ranges::find_if(lines_, is_named(name_of(line)));
    (existing == lines_.end() ? lines_.emplace_back() : *existing) = std::move(line);
}

void HeaderList::remove(std::string_view name) {
    std::erase_if(lines_, is_named(name));
}

std::optional<std::string_view> HeaderList::value(std::string_view name) const {
    const auto line = std::ranges::find_if(lines_, is_named(name));
    if (line == lines_.end()) return std::nullopt;
    return common::trim(std::string_view(*line).substr(name.size()));
}

void HeaderList::remove_hop_by_hop() {
    std::set<std::string> names = {"connection:", "proxy-connection:", "proxy-authorization:", "keep-alive:"};
    for (const std::string& line : lines_) {
        if (!is_named("Connection:")(line)) continue;
        for (const std::string_view token : common::split(cut(line, ':').after, ',')) {
            names.insert(common::lower(common::trim(token)) + ":");
        }
    }
    // Without these the request would go astray, or its body pass for another request.
    for (const char* needed : {"host:", "content-length:", "transfer-encoding:"}) names.erase(needed);
    std::erase_if(lines_, [&](const std::string& line) { return names.contains(common::lower(name_of(line))); });
}

std::optional<Head> parse_head(std::string_view bytes) {
    // Most calls come too early, so the end is looked for before anything is copied.
    std::string_view rest = bytes;
    for (auto line = next_line(rest); !line || !line->empty(); line = next_line(rest)) {
        if (!line) return std::nullopt;
    }
    Head head{.size = bytes.size() - rest.size()};
    head.first_line = *next_line(bytes);
    if (head.first_line.empty()) return head;
    for (auto line = next_line(bytes); !line->empty(); line = next_line(bytes)) head.headers.add(std::string(*line));
    return head;
}

bool RequestHead::is_connect() const {
    return common::equals_ignoring_case(method, "CONNECT");
}

std::optional<RequestHead> prepare_request(const LogContext* context, Head head) {
    RequestHead request;
    if (!split_request_line(request, head.first_line)) {
        log_about_peer(LOG_WARN, context, "Malformed HTTP request line: '%s'",
                       mask_user_information(head.first_line).c_str());
        return std::nullopt;
    }
    request.headers = std::move(head.headers);
    request.headers.remove_hop_by_hop();
    if (keeps_connections_alive(request.version)) request.headers.add("Connection: close");
    if (!find_destination(context, request)) return std::nullopt;
    return request;
}

std::optional<std::string> origin_form(std::string_view target) {
    const std::string_view authority = authority_of(target);
    if (authority.empty()) return std::nullopt;
    const std::string_view rest =
        target.substr(static_cast<size_t>(authority.data() - target.data()) + authority.size());
    if (!rest.starts_with('/')) return std::nullopt;
    return std::string(rest);
}

std::string head_lines(const LogContext* context, const RequestHead& head, const char* label) {
    std::string text;
    const auto add = [&](const std::string& line) {
        if (log_level == LOG_YAP) log_yap(context, "%s: %s", label, mask_head_line(line).c_str());
        text.append(line).append("\r\n");
    };
    add(head.request_line());
    std::ranges::for_each(head.headers.lines(), add);
    return text;
}

// The reason phrase, and the blank before it, may be missing.
std::optional<unsigned> parse_status_line(std::string_view line) {
    const auto status = common::parse_integer<unsigned>(cut(cut(line, ' ').after, ' ').before);
    return status < 1000U ? status : std::nullopt;
}

bool is_success_status(unsigned status) {
    return status / 100 == 2 || status == kNetworkAuthenticationRequired;
}

}  // namespace drovel
