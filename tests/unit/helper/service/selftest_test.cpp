#include "helper/service/selftest/selftest.h"

#include <gtest/gtest.h>

// Here the built-in cases also run under the sanitizers.
TEST(Selftests, Pass) {
    EXPECT_TRUE(helper::framing_selftest());
    EXPECT_TRUE(helper::ownership_selftest());
}

TEST(Selftests, PrintAndCountFailures) {
    helper::SelftestTally tally;
    testing::internal::CaptureStdout();
    tally.expect(true, "fine");
    tally.expect(false, "gate case %d", 3);
    EXPECT_FALSE(tally.conclude("ownership"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAIL: gate case 3\nownership selftest: 1 failure(s)\n");
}
