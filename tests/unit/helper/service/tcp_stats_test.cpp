#include "helper/service/tcp_stats/tcp_stats.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/unit/helper/service/captured_log.h"

namespace {

using namespace helper;
using Counts = ipc::TcpStatsReply;

constexpr uint32_t kSystem = 4, kCallersApp = 10, kEngine = 20, kOtherService = 30, kVanished = 40;
constexpr ClientIdentity kCaller{.known = true, .logon_session = 1};
constexpr Owner kAnotherUser = OwnerRecord{.logon_session = 2};

class TcpStats : public testing::Test, public ConnectionSystem {
protected:
    uint32_t read_connections(std::vector<TcpConnection>& connections) override {
        for (const uint32_t pid : {kSystem, kCallersApp, kCallersApp, kEngine, kEngine, kOtherService, kVanished}) {
            connections.push_back({.pid = pid, .established = true, .local = {.port = uint32_t(connections.size())}});
        }
        connections.push_back({.pid = kCallersApp, .established = false, .local = {.port = 99}});
        return table_error;
    }

    std::optional<uint32_t> logon_session_of(uint32_t pid) override {
        if (pid == kVanished) return std::nullopt;
        return pid == kCallersApp || pid == kSystem ? 1 : 0;
    }

    bool runs_in_service_folder(uint32_t pid) override {
        ++folder_checks;
        return pid == kEngine;
    }

    uint32_t read_enabled(const TcpConnection& connection, Collection collection, bool& enabled) override {
        enabled = switched_on.contains({connection.local.port, collection});
        return 0;
    }

    uint32_t enable(const TcpConnection& connection, Collection collection) override {
        if (enable_error == 0) switched_on.insert({connection.local.port, collection});
        return enable_error;
    }

    std::optional<Counts> run(uint32_t mask, const Owner& owner = {}) {
        return enable_tcp_stats({mask, kCaller, owner}, *this, report);
    }

    CapturedLog log;
    TcpStatsReport report;
    std::set<std::pair<uint32_t, Collection>> switched_on;
    uint32_t table_error = 0;
    uint32_t enable_error = 0;
    int folder_checks = 0;
};

TEST_F(TcpStats, TouchOnlyWhatTheMaskNamesAndTheCallerMay) {
    EXPECT_EQ(run(0), Counts());
    EXPECT_EQ(run(1), Counts{.enabled = 2});
    EXPECT_EQ(switched_on.size(), 4u);
    EXPECT_EQ(folder_checks, 0);

    EXPECT_EQ(run(2, kAnotherUser), Counts{.refused = 2});
    EXPECT_EQ(folder_checks, 2) << "once for each process of another logon session";
    EXPECT_EQ(run(3), (Counts{.enabled = 2, .already_enabled = 2}));
    EXPECT_EQ(log.text(), "");
}

TEST_F(TcpStats, LogAFailureOnlyWhenItChanges) {
    enable_error = kNotFound;
    EXPECT_EQ(run(1), Counts());
    enable_error = 5;
    EXPECT_EQ(run(1), Counts{.failed = 2});
    run(1);
    table_error = 8;
    EXPECT_EQ(run(1), std::nullopt);
    table_error = enable_error = 0;
    run(1);
    EXPECT_EQ(log.text(),
              "TCP statistics: 2 connection(s) could not be turned on (first error 5); logged again when this changes\n"
              "TCP statistics: the TCP table could not be read (error 8)\n"
              "TCP statistics: they can be turned on again\n");
}

}  // namespace
