// Where the body of a client's request ends, as its head announces it. What the client sends after that is another
// request, perhaps for another origin, and never reaches the first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "proxy/http/head.h"

namespace drovel {

class RequestBody {
public:
    // Of a request without a body.
    RequestBody() = default;
    explicit RequestBody(const HeaderList& headers);

    // How many of these bytes, which follow those taken so far, still belong to the request.
    size_t take(std::string_view bytes);

    bool has_ended() const { return state_ == State::ended; }

private:
    enum class State {
        until_close,  // the head does not tell: all the client sends is passed on
        length,
        chunk_size,
        chunk_data,
        chunk_end,
        trailers,
        ended,
    };

    size_t take_line(std::string_view bytes);
    void on_line(std::string_view line);

    State state_ = State::ended;
    uint64_t remaining_ = 0;  // of the length or of the chunk
    std::string line_;        // the part of a line that has arrived
};

}  // namespace drovel
