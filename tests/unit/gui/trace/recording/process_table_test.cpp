#include "gui/trace/recording/process_table.h"

#include <gtest/gtest.h>

namespace trace {
namespace {

constexpr uint32_t kFirstService = 1000;

class ProcessTable : public testing::Test, public process_source {
protected:
    std::map<uint32_t, std::string> image_names() const override {
        ++snapshots_;
        return running_;
    }
    bool is_neighbour(uint32_t pid) const override { return pid < kFirstService; }
    std::string image_path(uint32_t pid) const override { return paths_.contains(pid) ? paths_.at(pid) : ""; }

    std::map<uint32_t, std::string> running_;
    std::map<uint32_t, std::string> paths_;
    mutable int snapshots_ = 0;
    process_table table_{*this};
};

TEST_F(ProcessTable, CountsOnlyTheUsersOwnPrograms) {
    running_ = {{4, "System"}, {10, "Chrome.EXE"},    {11, "LUMRELHELPER.exe"},        {12, "Com.Zembric.x"},
                {13, ".exe"},  {1000, "svchost.exe"}, {1001, "com.zembric.drovel.exe"}};
    std::string verdicts;
    for (const auto& [pid, file] : running_) {
        const process_info& info = table_.lookup(pid, 0);
        verdicts += info.name + (info.counted ? "+" : "") + (info.own_engine ? "*" : "") + " ";
    }
    EXPECT_EQ(verdicts, "System Chrome+ LUMRELHELPER Com.Zembric.x+ .exe+ svchost com.zembric.drovel* ");
    EXPECT_EQ(snapshots_, 1);
}

TEST_F(ProcessTable, AProcessYoungerThanTheSnapshotIsNamedByItsPathOrLater) {
    table_.prune(0);
    running_ = {{10, "readable.exe"}, {11, "protected.exe"}};
    paths_ = {{10, "C:\\Apps\\readable.exe"}};
    EXPECT_EQ(table_.lookup(10, 0.01).name, "readable");
    EXPECT_FALSE(table_.lookup(11, 0.01).counted);
    EXPECT_TRUE(table_.lookup(11, 0.1).counted);
}

TEST_F(ProcessTable, AReusedIdGetsItsNewNameWhicheverSnapshotSeesIt) {
    running_ = {{10, "first.exe"}};
    EXPECT_EQ(table_.lookup(10, 0).name, "first");
    running_ = {{10, "second.exe"}, {11, "new.exe"}};
    table_.lookup(11, 1);
    EXPECT_EQ(table_.lookup(10, 1).name, "second");
    running_[10] = "third.exe";
    table_.prune(4);
    EXPECT_EQ(table_.lookup(10, 4).name, "third");
}

}  // namespace
}  // namespace trace
