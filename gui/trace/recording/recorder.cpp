#include "gui/trace/recording/recorder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/file.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/trace/probes/clocks.h"
#include "gui/trace/recording/log_follower.h"
#include "gui/trace/recording/socket_sampler.h"

namespace trace {
namespace {

constexpr double kSampleSeconds = 0.1;
constexpr double kFollowSeconds = 0.25;
constexpr double kLineSeconds = 1;
constexpr double kStateSeconds = 5;

common::Handle open_for_appending(const std::wstring& path) {
    return common::Handle(CreateFileW(path.c_str(), FILE_APPEND_DATA, common::kShareEverything, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Without its event the thread could not sleep between rounds.
common::Handle made_wake_event(const recorder_platform& platform) {
    common::Handle event = platform.create_wake_event();
    if (!event) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEventW");
    return event;
}

// A late round is not made up for.
struct period {
    double seconds;
    double due;

    period(double length, double start) : seconds(length), due(start + length) {}

    bool take_turn(double now) {
        if (now < due) return false;
        due = now + seconds;
        return true;
    }
};

}  // namespace

// One run. Only the lines kept for take_lines are shared between the threads.
class recorder::worker {
public:
    // `header` begins the run's part of the copy.
    worker(const recorder_config& config, const line_callback& on_line, common::Handle copy, std::string header,
           bool copy_backlog, const recorder_platform& platform)
        : config_(config),
          on_line_(on_line),
          copy_(std::move(copy)),
          header_(std::move(header)),
          model_({.tunnel_adapter = config.tunnel_adapter, .tun_mode = !config.tun2proxy_log.empty()}),
          sampler_(config_, model_),
          followers_{{engine::xray, log_follower(config.xray_log)},
                     {engine::drovel, log_follower(config.drovel_log, {copy_ ? copy_.get() : nullptr, copy_backlog})},
                     {engine::tun2proxy, log_follower(config.tun2proxy_log)}},
          wake_(made_wake_event(platform)),
          thread_(platform.start_thread([this] { run(); })) {}

    ~worker() {
        stopping_ = true;
        SetEvent(wake_.get());
        thread_.join();
    }

    const recorder_config& config() const { return config_; }
    void want_final_lines() { final_lines_wanted_ = true; }

    recorder_lines take_lines() {
        const std::lock_guard lock(mutex_);
        recorder_lines taken{.state_updated = state_lines_.has_value()};
        if (state_lines_) taken.lines = std::move(*state_lines_);
        std::ranges::move(ended_lines_, std::back_inserter(taken.lines));
        state_lines_.reset();
        ended_lines_.clear();
        return taken;
    }

private:
    struct followed_log {
        engine source;
        log_follower follower;
    };

    void run() {
        // Written here, so that a start whose thread never ran leaves no header, and before any copied line.
        if (copy_) common::write_all(copy_.get(), header_);
        const double start = steady_seconds();
        sampler_.sample(start);
        follow_logs(start);

        period sampling(kSampleSeconds, start), following(kFollowSeconds, start);
        period writing(kLineSeconds, start), reporting(kStateSeconds, start);
        while (!stopping_) {
            const double now = steady_seconds();
            if (sampling.take_turn(now)) sampler_.sample(now);
            if (following.take_turn(now)) follow_logs(now);
            if (writing.take_turn(now)) pass_on(model_.second_lines(now));
            if (reporting.take_turn(now)) keep_state(model_.state_lines(now));
            const double idle = std::min({sampling.due, following.due, writing.due, reporting.due}) - steady_seconds();
            if (idle > 0) WaitForSingleObject(wake_.get(), static_cast<DWORD>(idle * 1000) + 1);
        }
        if (final_lines_wanted_) finish(steady_seconds());
    }

    void finish(double now) {
        sampler_.sample(now);
        follow_logs(now);
        pass_on(model_.second_lines(now));
        pass_on(model_.final_lines(now));
    }

    void follow_logs(double now) {
        for (followed_log& log : followers_) {
            log.follower.step(now, [&](std::string_view line) { model_.read_log_line(now, log.source, line); });
        }
    }

    void pass_on(const live_model::lines& lines) const {
        for (std::string_view line : lines) {
            if (common::consume(line, "T ") && !line.empty()) on_line_(std::string(line));
        }
    }

    void keep_state(live_model::lines lines) {
        const std::lock_guard lock(mutex_);
        state_lines_.emplace();
        for (std::string& line : lines)
            (line.starts_with("E\t") ? ended_lines_ : *state_lines_).push_back(std::move(line));
    }

    const recorder_config config_;
    const line_callback& on_line_;
    const common::Handle copy_;
    const std::string header_;
    live_model model_;
    socket_sampler sampler_;
    followed_log followers_[3];

    std::mutex mutex_;  // guards the next two
    std::optional<live_model::lines> state_lines_;
    live_model::lines ended_lines_;

    std::atomic<bool> final_lines_wanted_ = false;
    std::atomic<bool> stopping_ = false;
    const common::Handle wake_;
    std::thread thread_;
};

recorder::recorder(line_callback on_line, std::wstring copy_path, recorder_platform platform)
    : on_line_(std::move(on_line)), copy_path_(std::move(copy_path)), platform_(std::move(platform)) {}

recorder::~recorder() = default;

void recorder::start(const recorder_config& config, const std::string& start_time_text) {
    if (worker_ && worker_->config() == config) return;
    stop(false);

    common::Handle copy;
    if (!config.drovel_log.empty() && !copy_path_.empty()) copy = open_for_appending(copy_path_);
    const bool copies = static_cast<bool>(copy);
    const std::string header =
        "=== Connectivity trace started " + start_time_text + ": " + common::to_utf8(config.drovel_log) + " ===\n";
    try {
        worker_ = std::make_unique<worker>(config, on_line_, std::move(copy), header,
                                           !copied_logs_.contains(config.drovel_log), platform_);
    } catch (const std::system_error&) {
        return;  // no event or no thread: the next call tries again
    }
    ++run_;
    if (copies) copied_logs_.insert(config.drovel_log);
}

void recorder::stop(bool final_lines) {
    if (worker_ && final_lines) worker_->want_final_lines();
    worker_.reset();
}

recorder_lines recorder::take_lines() {
    if (!worker_) return {};
    recorder_lines taken = worker_->take_lines();
    taken.run = run_;
    return taken;
}

void recorder::append(const std::string& text) {
    if (copied_logs_.empty()) return;
    if (const common::Handle copy = open_for_appending(copy_path_)) common::write_all(copy.get(), text);
}

}  // namespace trace
