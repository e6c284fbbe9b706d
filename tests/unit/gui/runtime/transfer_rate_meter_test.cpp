#include "gui/runtime/transfer_rate_meter.h"

#include <gtest/gtest.h>

TEST(TransferRateMeter, CarriesItsTotalsAcrossEngineRestarts) {
    TransferRateMeter meter;
    meter.add_received(100);
    meter.add_received(300);
    meter.add_sent(30);

    meter.rebase();
    EXPECT_EQ(meter.bytes_received(), 0u);
    meter.rebase();  // the restarted engine failed before it reported anything
    meter.add_received(5);
    meter.add_sent(1);
    EXPECT_EQ(meter.bytes_received(), 305u);
    EXPECT_EQ(meter.bytes_sent(), 31u);

    meter.reset();
    meter.add_received(5);
    EXPECT_EQ(meter.bytes_received(), 5u);
    EXPECT_EQ(meter.bytes_sent(), 0u);
}
