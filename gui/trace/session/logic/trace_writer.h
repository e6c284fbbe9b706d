// Where a session's lines go, and the clock that stamps them.
#pragma once

#include <cstdint>
#include <string>

namespace trace {

class trace_writer {
public:
    virtual ~trace_writer() = default;

    virtual double now() const = 0;         // seconds since 1970
    virtual std::string clock() const = 0;  // the time of day that starts a line
    // Whole lines. Those of one call stay together, whatever other threads write.
    virtual void write(const std::string& text) = 0;

    int64_t whole_seconds() const { return static_cast<int64_t>(now()); }

    // A note gives context; an event is a change that deserves attention.
    std::string note_line(const std::string& text) const { return clock() + " # " + text + "\n"; }
    std::string event_line(const std::string& text) const { return clock() + " ! " + text + "\n"; }

    void write_line(const std::string& text) { write(text + "\n"); }
    void write_note(const std::string& text) { write(note_line(text)); }
    void write_event_line(const std::string& text) { write(event_line(text)); }
};

}  // namespace trace
