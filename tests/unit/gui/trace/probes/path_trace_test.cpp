// The path tracer's logic on a simulated network and clock.
#include <set>

#include "gui/trace/probes/path/path_memory.h"
#include "gui/trace/probes/path/path_trace_worker.h"
#include "tests/unit/gui/trace/line_checks.h"

namespace trace {
namespace {

using common::IpAddress;
using test::has_line_with;
using test::Lines;
using test::lines_with;

class PathTrace : public testing::Test, public path_trace_host {
protected:
    double now() const override { return time_; }
    path_settings settings() const override { return settings_; }
    watched_servers watched() const override { return watched_; }
    bool can_probe(const IpAddress&) const override { return true; }

    std::optional<std::vector<IpAddress>> resolve(const std::string& host) override {
        if (host == "vpn.example")
            return std::vector{address("2001:db8::5"), address("192.0.2.1"), address("192.0.2.2")};
        if (const auto literal = IpAddress::parse(host)) return std::vector{*literal};
        return std::nullopt;
    }

    // Hop n answers after n times 4 ms.
    void send_echo(const path_echo& echo, const IpAddress& target, const std::optional<IpAddress>&) override {
        ++echoes_to_[target.text()];
        const Lines& routers = detours_.contains(target.text()) ? detours_[target.text()] : routers_;
        const int hop = std::min<int>(echo.ttl, routers.size() + 1);
        const bool reached = hop > std::ssize(routers);
        const std::string from = reached ? target.text() : routers[hop - 1];
        if (silent_.contains(from)) return;
        const auto outcome = reached ? echo_reply::kind::reached : echo_reply::kind::router;
        replies_.push_back({echo, {outcome, address(from), target.is_v6 ? 0 : 65 - hop, hop * 4.0}});
    }

    void write(const std::string& text) override {
        lines_.push_back(text);
        memory_.note("12:00:00.000 " + text + "\n");
    }

    static IpAddress address(const std::string& text) { return *IpAddress::parse(text); }

    void trace(const std::string& endpoints, bool simple_probing = false) {
        settings_ = {endpoints, "192.168.1.2", "", "Wi-Fi", settings_.generation + 1};
        if (!worker_) worker_.emplace(*this, simple_probing);
    }

    // Returns what was written meanwhile.
    Lines run(double seconds) {
        for (const double end = time_ + seconds; time_ < end;) {
            time_ += std::max(worker_->step(), 0.001);
            for (const auto& [echo, reply] : std::exchange(replies_, {})) worker_->on_echo_reply(echo, reply);
        }
        return std::exchange(lines_, {});
    }

    double time_ = 1000;
    path_settings settings_;
    watched_servers watched_;
    Lines routers_{"192.168.1.1", "10.0.0.2", "10.0.0.3"};
    std::map<std::string, Lines> detours_;
    std::set<std::string> silent_;
    std::map<std::string, int> echoes_to_;
    path_memory memory_;

private:
    std::optional<path_trace_worker> worker_;
    std::vector<std::pair<path_echo, echo_reply>> replies_;
    Lines lines_;
};

TEST_F(PathTrace, FindsTheHopsAndComparesTheRoutes) {
    detours_["192.0.2.2"] = {"192.168.1.1", "10.0.0.2", "10.9.9.3"};
    silent_ = {"10.0.0.2"};
    trace(" vpn.example:443, nowhere.example:443, no-port, 192.0.2.1:80, 192.0.2.4:443");
    const std::string path = "path 4 addr: 1:4.0 2:- 3:12 dst:16";
    EXPECT_EQ(run(28),
              (Lines{"# path: nowhere.example could not be resolved",
                     "# path: tracing 4 server addresses (192.0.2.1, 192.0.2.2, 2001:db8::5, 192.0.2.4) on Wi-Fi",
                     "# path: path lengths guessed from one echo each: 192.0.2.1 4 hops, 192.0.2.2 4 hops, "
                     "2001:db8::5 answered (Windows gives no IPv6 hop limit), 192.0.2.4 4 hops",
                     "# path: primary 192.0.2.1 (the first address)", path,
                     "# path: the other addresses' routes: 1 leaves the primary's at hop 3 (192.0.2.2), 1 takes the "
                     "same route, 1 is IPv6 (2001:db8::5)",
                     path}));
    EXPECT_EQ(memory_.path_lines.back(), "12:00:00.000 " + path);

    trace("no-port");
    EXPECT_EQ(run(20), Lines{"# path: no server addresses to trace"});
}

TEST_F(PathTrace, ReportsAnOutageOnceAndThenItsEnd) {
    trace("192.0.2.1:443,192.0.2.2:443");
    run(20);
    silent_ = {"192.0.2.1", "192.0.2.2", "10.0.0.3"};
    const Lines during = run(40);
    EXPECT_EQ(lines_with(during, "! path"), Lines{"! path: none of the 2 server addresses answers"});
    EXPECT_TRUE(has_line_with(during, "# path: the last seconds, 2 addresses, "));
    EXPECT_TRUE(has_line_with(during, "path 2 addr: 1:4.0 2:8.0 dst:-"));
    EXPECT_EQ(memory_.hop_map, (std::map<int, std::string>{{1, "192.168.1.1"}, {2, "10.0.0.2"}, {3, "10.0.0.3"}}));

    silent_.clear();
    const Lines after = run(20);
    EXPECT_EQ(lines_with(after, "! path"), Lines{"! path: the server answers again after 42 s"});
    EXPECT_EQ(lines_with(after, "while the server"),
              Lines{"# path: while the server did not answer, 2 addresses, 44 s:\n"
                    "     hop  lost     avg    best   worst  answered by\n"
                    "       1    0%     4.0     4.0     4.0  192.168.1.1\n"
                    "       2    0%     8.0     8.0     8.0  10.0.0.2\n"
                    "       3   92%      12      12      12  10.0.0.3\n"
                    "     dst   92%      16      16      16  the server\n"
                    "          by address: 192.0.2.1 92% lost, avg 16; 192.0.2.2 91% lost, avg 16"});
}

TEST_F(PathTrace, OneDeadAddressIsNoLossOfTheServer) {
    trace("192.0.2.1:443,192.0.2.2:443");
    run(20);
    silent_ = {"192.0.2.1"};
    const Lines during = run(40);
    EXPECT_EQ(lines_with(during, "# path: 192"),
              Lines{"# path: 192.0.2.1 stopped answering (other addresses still answer)"});
    EXPECT_TRUE(has_line_with(during, "primary 192.0.2.2 (the first address that answers)"));
    EXPECT_EQ(lines_with(during, "%"), Lines{});
    EXPECT_EQ(lines_with(during, "! path"), Lines{});

    silent_.clear();
    const Lines after = run(40);
    EXPECT_TRUE(has_line_with(after, "192.0.2.1 answers again after "));
    EXPECT_TRUE(has_line_with(after, "primary 192.0.2.1 (the first address)"));
}

TEST_F(PathTrace, AnAddressThatNeverAnswersRaisesNoAlarm) {
    silent_ = {"192.0.2.1"};
    trace("192.0.2.1:443");
    const Lines first = run(150);
    routers_[1] = "10.0.0.99";
    const Lines second = run(160);
    EXPECT_TRUE(has_line_with(first, "192.0.2.1 no reply"));
    EXPECT_TRUE(has_line_with(first, "path 1 addr: 1:4.0 2:8.0 3:12 dst:none"));
    EXPECT_EQ(lines_with(first, "! path"), Lines{});
    EXPECT_TRUE(
        has_line_with(second,
                      "10.0.0.99 (and others)\n       3    0%      12      12      12  10.0.0.3\n"
                      "          no answers beyond hop 3\n          by address: 192.0.2.1 never answered an echo"));
    EXPECT_LT(echoes_to_["192.0.2.1"], 310 * 7);  // it has given up on the hops far beyond
}

TEST_F(PathTrace, FollowsAPathThatGrows) {
    trace("192.0.2.1:443");
    run(20);
    routers_.insert(routers_.end(), {"10.0.0.4", "10.0.0.5"});
    EXPECT_EQ(lines_with(run(40), "addr:").back(), "path 1 addr: 1:4.0 2:8.0 3:12 4:16 5:20 dst:24");
}

TEST_F(PathTrace, MakesRoomForTheWatchedConnectionsServer) {
    trace("192.0.2.1:1,192.0.2.2:1,192.0.2.3:1,192.0.2.4:1,192.0.2.5:1,192.0.2.6:1,192.0.2.7:1");
    run(10);
    watched_ = {"call", "198.51.100.1"};
    const Lines added = run(10);
    EXPECT_TRUE(has_line_with(added, "tracing 198.51.100.1 too: the watched connection's server"));
    EXPECT_TRUE(has_line_with(added, "primary 198.51.100.1 (the watched connection's server)"));

    watched_ = {"game", "198.51.100.2", "its outbound"};
    const Lines replaced = run(10);
    EXPECT_TRUE(has_line_with(
        replaced,
        "tracing 198.51.100.2 in place of 192.0.2.7: the watched connection's server, not among the 8 addresses"));
    EXPECT_TRUE(has_line_with(replaced, "primary 198.51.100.2 (its outbound)"));

    watched_ = {.busiest_server = "198.51.100.2"};
    EXPECT_EQ(lines_with(run(3), "primary "), Lines{"# path: primary 198.51.100.2 (the busiest server)"});
}

TEST_F(PathTrace, SimpleProbingSparesTheOtherAddresses) {
    trace("192.0.2.1:443,192.0.2.2:443", true);
    EXPECT_TRUE(has_line_with(run(30), " on Wi-Fi; simple probing: the others once a minute"));
    echoes_to_.clear();
    run(60);
    EXPECT_EQ(echoes_to_["192.0.2.2"], 2);  // one round, and only behind the shared hops
}

TEST_F(PathTrace, RoundsCutOffBySleepAreNoLoss) {
    trace("192.0.2.1:443");
    run(20.3);
    silent_ = {"192.0.2.1"};
    run(3);
    silent_.clear();
    time_ += 3600;
    EXPECT_EQ(run(15), Lines{"path 1 addr: 1:4.0 2:8.0 3:12 dst:16"});
}

}  // namespace
}  // namespace trace
