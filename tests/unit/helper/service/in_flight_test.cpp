#include "helper/service/pipe/in_flight.h"

#include <gtest/gtest.h>

namespace {

using helper::InFlightRequest;
using helper::InFlightTable;

// A client that asks again as soon as it has its answer must not outrun the workers that are still ending.
TEST(InFlight, AnAnsweredRequestKeepsItsPlaceUntilItsWorkerHasEnded) {
    InFlightTable table;
    for (uint32_t id = 1; id <= InFlightTable::kCapacity; ++id) ASSERT_TRUE(table.register_request({.id = id}));
    EXPECT_FALSE(table.register_request({.id = 100})) << "full";
    EXPECT_FALSE(table.register_request({.id = 1})) << "in flight";

    table.unregister_request(1);
    EXPECT_FALSE(table.register_request({.id = 100})) << "its worker is still ending";
    table.worker_ended();
    EXPECT_TRUE(table.register_request({.id = 1})) << "the id, too, is free again";
    EXPECT_EQ(table.snapshot_in_flight().size(), InFlightTable::kCapacity);
}

}  // namespace
