#include "gui/trace/analysis/trace_parser.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "gui/trace/analysis/display_names.h"
#include "gui/trace/analysis/flow_line.h"
#include "gui/trace/analysis/flow_merge.h"
#include "gui/trace/text/hop_row.h"

namespace trace {
namespace {

constexpr std::string_view kClockShape = "00:00:00.000 ";
constexpr size_t kShortClockLength = 8;

// Results close to a change of the VPN's state, or to a gap, say nothing about the line.
constexpr int kUnsettledSecondsAfter = 4;
constexpr int kUnsettledSecondsBefore = 2;
constexpr int kOutageSecondsBeforeGap = 6;

bool is_clock_line(std::string_view line) {
    return std::ranges::equal(line.substr(0, kClockShape.size()), kClockShape,
                              [](char c, char shape) { return shape == '0' ? common::is_digit(c) : c == shape; });
}

int clock_seconds(std::string_view clock) {
    const auto field = [&](size_t at) { return (clock[at] - '0') * 10 + (clock[at + 1] - '0'); };
    return field(0) * 3600 + field(3) * 60 + field(6);
}

probe_value parse_probe_value(std::string_view text) {
    if (text == "-") return {probe_value::kind::lost};
    if (text == "rst") return {probe_value::kind::refused};
    text = without_suffix(text, "+");
    const auto number = !text.empty() && common::is_digit(text.front()) ? take_number(text) : std::nullopt;
    return number && text.empty() ? probe_value{probe_value::kind::answered, *number} : probe_value{};
}

probe_value* column_of(probe_sample& sample, std::string_view key) {
    if (key == "gw") return &sample.gw;
    if (key == "srv") return &sample.srv;
    if (key == "cn") return &sample.cn;
    if (key == "intl") return &sample.intl;
    if (key == "tun") return &sample.tun;
    if (key == "conn") return &sample.conn;
    return consume(key, "s") && is_digit_text(key) ? &sample.servers.emplace_back() : nullptr;
}

bool is_tallied(std::string_view key, std::string_view value) {
    return (key == "gw" || key == "srv" || key == "tun" || key == "cn" || key == "intl") && !value.empty() &&
           value != "=" && value != "off" && value != "down";
}

// `"Name" type TUN state`, or "none".
struct connection_line {
    std::string name;
    std::string type;
    bool tun_mode = false;
    bool connected = false;
};

std::optional<connection_line> parse_connection_line(std::string_view text) {
    const auto rest = consume(text, "\"") ? after_last(text, "\"") : std::nullopt;
    if (!rest) return std::nullopt;
    const auto words = common::split(rest->substr(std::min<size_t>(1, rest->size())), ' ');
    return connection_line{.name = std::string(before_last(text, "\"")),
                           .type = std::string(words.front()),
                           .tun_mode = words.size() > 1 && words[1] == "TUN",
                           .connected = contains(*rest, " connected")};
}

// Reads the lines of one part.
class part_reader {
public:
    explicit part_reader(std::string_view started = {}) { part_.started = started; }

    void read_stop_banner(std::string_view text) {
        pending_echoes_.clear();
        if (!part_.last_time.empty()) discount_samples_before((second_ + 1) % kSecondsPerDay);
        part_.stopped = text;
        in_hop_table_ = false;
    }

    // False when the line says nothing to the analysis.
    bool read_line(std::string_view line) {
        if (is_clock_line(line)) {
            read_clock_line(line);
        } else if (in_hop_table_) {
            read_hop_row(part_.path_summaries.back(), line);
        } else if (line.starts_with("#   its first probe each second")) {
            part_.dst_counts_first_probe = true;
        } else if (consume(line, "# trace format: ")) {
            part_.trace_format = std::max(leading_integer(line), 1);
            part_.dst_counts_first_probe |= part_.trace_format > 1;
        } else {
            return false;
        }
        return true;
    }

    // The last part may still be growing, so its last echoes count without their wait.
    trace_part finish(bool is_last) {
        if (is_last) settle_pending_echoes(second_ + kUnsettledSecondsBefore + 1);
        for (const auto& [probe, since] : open_outages_)
            part_.outages.push_back(probe + " " + since + ", until the end");
        return std::move(part_);
    }

private:
    struct pending_echo {
        int time = 0;
        std::string probe;
        bool lost = false;
    };

    std::string short_clock() const { return part_.last_time.substr(0, kShortClockLength); }

    bool vpn_up_for_a_while() const {
        return part_.vpn_connected && elapsed_seconds(connected_since_, second_) > kUnsettledSecondsAfter;
    }

    void read_clock_line(std::string_view line) {
        part_.last_time = line.substr(0, kClockShape.size() - 1);
        if (part_.first_time.empty()) part_.first_time = part_.last_time;
        second_ = clock_seconds(line);
        in_hop_table_ = false;

        std::string_view rest = line.substr(kClockShape.size());
        if (consume(rest, "# ")) {
            read_note(rest);
        } else if (rest.starts_with("path ") && contains(rest, " addr:")) {
            read_path_line(*after(rest, " addr:"));
        } else if (consume(rest, "! diagnosis: ")) {
            part_.diagnoses.push_back(short_clock() + " " + std::string(rest));
        } else if (rest.starts_with("! diagnosis so far: ")) {
            return;
        } else if (const auto flow = parse_flow_line(rest)) {
            merge_flow_line(part_, *flow);
        } else if (rest.starts_with("! ")) {
            read_probe_change(rest);
        } else if (contains(word_at(rest), "=")) {
            read_probe_values(rest);
        }
    }

    void read_note(std::string_view note) {
        if (consume(note, "connection: ")) {
            read_connection(parse_connection_line(note));
        } else if (note.starts_with("path: ") && contains(note, " addresses, ") && note.ends_with("s:")) {
            const std::string_view title = before_last(before(*after(note, "path: "), " addresses, "), ", ");
            part_.path_summaries.push_back({.time = second_, .target = std::string(title)});
            in_hop_table_ = true;
        } else if (note.starts_with("no results for ")) {
            read_gap();
        } else if (consume(note, "wifi: ")) {
            read_wifi(note);
        } else if (note.starts_with("server addresses: ")) {
            part_.server_port = leading_integer(after(note, " port ").value_or(""));
            part_.server_address_count = static_cast<int>(split_at(note, " port ").size()) - 1;
        } else if (consume(note, "tunnel interface: ")) {
            part_.tunnel_interface = note.starts_with("none") ? "" : note;
        } else if (consume(note, "process ")) {
            read_process_line(part_, note);
        } else if (starts_with_any(note, {"Xray does not log", "drovel does not log", "tun2proxy's log cannot be read",
                                          "other programs' connections"})) {
            part_.log_notes.emplace_back(note);
        }
    }

    // The part is described by the connection that it was last connected with.
    void read_connection(const std::optional<connection_line>& line) {
        const bool was_connected = std::exchange(part_.vpn_connected, line && line->connected);
        if (part_.vpn_connected && !was_connected) {
            connected_since_ = second_;
            if (part_.vpn_ever_connected) part_.connection_notes.push_back(reconnection_note(*line));
        } else if (was_connected && !part_.vpn_connected) {
            pending_echoes_.clear();
            discount_samples_before(second_);
            part_.connection_notes.push_back("The VPN connection went down at " + short_clock() + ".");
        }
        if (!line || (part_.vpn_ever_connected && !part_.vpn_connected)) return;
        part_.connection_name = line->name;
        if (!line->type.empty()) part_.connection_type = line->type;
        part_.tun_mode = line->tun_mode;
        part_.vpn_ever_connected |= part_.vpn_connected;
    }

    std::string reconnection_note(const connection_line& line) const {
        if (line.name == part_.connection_name && line.type == part_.connection_type) {
            return "The VPN connection was up again at " + short_clock() + ".";
        }
        return "At " + short_clock() + " it connected to \"" + line.name + "\" instead of \"" + part_.connection_name +
               "\"; the part is described by the last one.";
    }

    void read_path_line(std::string_view items) {
        path_sample& sample = part_.path_samples.emplace_back(path_sample{second_, vpn_up_for_a_while()});
        for (const std::string_view item : common::words(items, " ")) {
            const std::string_view key = before(item, ":");
            const auto cell = after(item, ":");
            if (!cell) continue;
            const int loss = cell == "-" ? kUnmeasured : leading_percentage(after(*cell, "/").value_or(""));
            if (is_digit_text(key)) sample.hop_loss[leading_integer(key)] = loss;
            if (key == "dst" && cell != "none") sample.dst_loss = loss == kUnmeasured ? 100 : loss;
        }
    }

    static void read_hop_row(path_summary& summary, std::string_view row) {
        const auto hop = parse_hop_row(row);
        if (!hop) return;
        summary.last_answering_hop = std::max(summary.last_answering_hop, hop->number);
        if (!hop->router.empty()) summary.answered_by[hop->number] = hop->router;
    }

    // The computer slept: what failed just before that failed because of it.
    void read_gap() {
        pending_echoes_.clear();
        const int last_awake = part_.samples.empty() ? second_ : part_.samples.back().time;
        discount_samples_before(last_awake, true);
        std::erase_if(open_outages_, [&](const auto& outage) {
            return elapsed_seconds(clock_seconds(outage.second), last_awake) < kOutageSecondsBeforeGap;
        });
        gap_time_ = second_;
    }

    void discount_samples_before(int second, bool for_gap = false) {
        for (auto sample = part_.samples.rbegin(); sample != part_.samples.rend(); ++sample) {
            if (elapsed_seconds(sample->time, second) > kUnsettledSecondsBefore) return;
            sample->counted = false;
            sample->after_gap |= for_gap;
        }
    }

    void read_wifi(std::string_view text) {
        wifi_signal reading;
        if (const auto both = after(text, "Signal / Noise: ")) {
            reading = {leading_integer(*both), leading_integer(after(*both, " / ").value_or(""))};
        } else if (const auto signal = after(text, "Signal: ")) {
            reading = {leading_integer(*signal)};
        }
        if (reading.signal_dbm < part_.wifi.signal_dbm) part_.wifi = reading;
    }

    void read_probe_change(std::string_view line) {
        const std::string text(drop_first_word(line));
        if (contains(line, " received nothing for ")) return part_.silences.push_back(short_clock() + " " + text);

        static const std::set<std::string> kProbes{"gw", "srv", "cn", "intl", "tun", "conn", "new"};
        const std::string probe(word_at(text));
        if (!kProbes.contains(probe)) return;
        if (contains(text, " stopped answering") && vpn_up_for_a_while()) {
            open_outages_[probe] = short_clock();
        } else if (contains(text, " answering again after ") && open_outages_.contains(probe)) {
            const std::string since = open_outages_.extract(probe).mapped();
            part_.outages.push_back(probe + " " + since + ", " + std::string(*after_last(text, "after ")));
        }
    }

    void read_probe_values(std::string_view fields) {
        probe_sample& sample = part_.samples.emplace_back(probe_sample{second_, part_.vpn_connected});
        sample.after_gap = gap_time_ && elapsed_seconds(*gap_time_, second_) <= kUnsettledSecondsAfter;
        sample.counted = vpn_up_for_a_while() && !sample.after_gap;
        for (const std::string_view field : common::words(fields, " ")) {
            const std::string_view key = before(field, "=");
            const auto value = after(field, "=");
            if (!value) continue;
            if (probe_value* column = column_of(sample, key)) *column = parse_probe_value(*value);
            if (sample.counted && is_tallied(key, *value))
                pending_echoes_.push_back({second_, std::string(key), value == "-"});
        }
        if (sample.counted) settle_pending_echoes(second_);
    }

    // An echo counts once the seconds after it have passed without the VPN going down, a gap or the trace's end.
    void settle_pending_echoes(int second) {
        if (settled_at_ == second) return;  // keeps a flood of lines within one second linear
        settled_at_ = second;
        const auto is_settled = [&](const pending_echo& echo) {
            return elapsed_seconds(echo.time, second) > kUnsettledSecondsBefore;
        };
        for (const pending_echo& echo : pending_echoes_) {
            if (is_settled(echo)) part_.probe_tallies[echo.probe].add(echo.lost);
        }
        std::erase_if(pending_echoes_, is_settled);
    }

    trace_part part_;
    int second_ = 0;  // of the latest clock line
    int connected_since_ = 0;
    std::optional<int> gap_time_;
    std::optional<int> settled_at_;
    bool in_hop_table_ = false;
    std::vector<pending_echo> pending_echoes_;
    std::map<std::string, std::string> open_outages_;  // when each probe stopped answering
};

}  // namespace

std::vector<trace_part> parse_trace_text(std::string_view text) {
    std::vector<trace_part> parts;
    part_reader reader;
    bool has_begun = false;  // lines in front of the first banner make a part only when they say something
    for (std::optional rest = text; rest; rest = after(*rest, "\n")) {
        std::string_view line = without_suffix(before(*rest, "\n"), "\r");
        if (consume(line, "=== Connectivity trace started ")) {
            if (has_begun) parts.push_back(reader.finish(false));
            reader = part_reader(before_last(line, " ==="));
        } else if (consume(line, "=== Connectivity trace stopped ")) {
            reader.read_stop_banner(before_last(line, " ==="));
        } else if (!reader.read_line(line)) {
            continue;
        }
        has_begun = true;
    }
    if (has_begun) parts.push_back(reader.finish(true));
    return parts;
}

}  // namespace trace
