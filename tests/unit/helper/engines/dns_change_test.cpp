#include "helper/engines/network/dns_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace lumrel {
namespace {

const std::vector<std::string> kVpnServers = {"10.8.0.1", "10.8.0.2"};
const std::vector<dns_setting> kUsersSettings = {{"dhcp", {}}, {"static", {"9.9.9.9", "1.1.1.1"}}};

class DnsChange : public testing::Test, public dns_adapters, public dns_record {
protected:
    std::vector<dns_setting> read() override { return settings; }

    bool write(const dns_setting& setting) override {
        EXPECT_NE(record.find(setting.adapter), std::string::npos) << "a change without a record";
        if (broken.contains(setting.adapter)) return false;
        *std::ranges::find(settings, setting.adapter, &dns_setting::adapter) = setting;
        return true;
    }

    std::string load() override { return record; }

    bool store(const std::string& text) override {
        if (!disk_is_full) record = text;
        return !disk_is_full;
    }

    int change() { return change_dns(*this, *this, kVpnServers); }
    void restore() { restore_dns(*this, *this); }

    std::vector<dns_setting> settings = kUsersSettings;
    std::set<std::string> broken;
    std::string record;
    bool disk_is_full = false;
};

TEST_F(DnsChange, AnAdapterThatRefusesIsNeitherCountedNorRecorded) {
    broken = {"dhcp"};
    EXPECT_EQ(change(), 1);
    EXPECT_EQ(settings[1].servers, kVpnServers);
    restore();
    EXPECT_EQ(settings, kUsersSettings);
    EXPECT_EQ(record, "");
}

TEST_F(DnsChange, TheUsersServersOutliveAFailedRestoreAndTheNextChange) {
    EXPECT_EQ(change(), 2);
    broken = {"static"};
    restore();
    broken.clear();
    change();
    restore();
    EXPECT_EQ(settings, kUsersSettings);
}

TEST_F(DnsChange, NothingIsChangedThatCannotBeRecorded) {
    disk_is_full = true;
    EXPECT_EQ(change(), 0);
    EXPECT_EQ(settings, kUsersSettings);
}

}  // namespace
}  // namespace lumrel
