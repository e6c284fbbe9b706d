#include "proxy/http/body.h"

#include <algorithm>
#include <utility>

#include "common/text.h"

namespace drovel {
namespace {

// A chunk's size line or a trailer line longer than a whole head is no request.
constexpr size_t kLongestLine = kLargestHead;

bool ends_with_chunked(std::string_view codings) {
    const size_t comma = codings.rfind(',');
    const std::string_view last = common::trim(comma == std::string_view::npos ? codings : codings.substr(comma + 1));
    return common::equals_ignoring_case(last, "chunked");
}

}  // namespace

RequestBody::RequestBody(const HeaderList& headers) {
    if (const auto codings = headers.value("Transfer-Encoding:")) {
        state_ = ends_with_chunked(*codings) ? State::chunk_size : State::until_close;
    } else if (const auto length = headers.value("Content-Length:")) {
        const auto size = common::parse_integer<uint64_t>(*length);
        remaining_ = size.value_or(0);
        state_ = !size ? State::until_close : remaining_ == 0 ? State::ended : State::length;
    }
}

size_t RequestBody::take(std::string_view bytes) {
    if (state_ == State::until_close) return bytes.size();
    size_t taken = 0;
    while (taken < bytes.size() && state_ != State::ended) {
        const std::string_view rest = bytes.substr(taken);
        if (state_ == State::length || state_ == State::chunk_data) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(remaining_, rest.size()));
            taken += part;
            remaining_ -= part;
            if (remaining_ == 0) state_ = state_ == State::length ? State::ended : State::chunk_end;
        } else {
            taken += take_line(rest);
        }
    }
    return taken;
}

// What of the bytes belongs to the line that is being read.
size_t RequestBody::take_line(std::string_view bytes) {
    const size_t end = bytes.find('\n');
    const size_t part = end == std::string_view::npos ? bytes.size() : end + 1;
    line_.append(bytes.substr(0, part));
    if (line_.size() > kLongestLine) {
        state_ = State::ended;  // nothing after a broken body is passed on
    } else if (end != std::string_view::npos) {
        std::string line = std::exchange(line_, {});
        line.pop_back();
        if (line.ends_with('\r')) line.pop_back();
        on_line(line);
    }
    return part;
}

void RequestBody::on_line(std::string_view line) {
    if (state_ == State::trailers) {
        if (line.empty()) state_ = State::ended;
        return;
    }
    if (state_ == State::chunk_end) {
        state_ = line.empty() ? State::chunk_size : State::ended;
        return;
    }
    const std::string_view digits = common::trim(line.substr(0, line.find(';')));
    const auto size = common::parse_integer<uint64_t>(digits, 16);
    if (!size) {
        state_ = State::ended;
        return;
    }
    remaining_ = *size;
    state_ = remaining_ == 0 ? State::trailers : State::chunk_data;
}

}  // namespace drovel
