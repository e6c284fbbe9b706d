// Changes to Windows' route table. Each is recorded first, so that it can be undone after a crash.
#pragma once

#include <string>
#include <vector>

#include "helper/engines/network/route_record.h"

namespace lumrel {

std::vector<route> current_routes();

// The address from which the default route sends; empty when there is none.
std::string default_source_address(bool is_v6);

// Routes that keep the ranges on the default route's path, for those that have no route of their own.
// `interface_index` chooses among several default routes; 0 takes the best.
std::vector<route> plan_uplink_routes(std::span<const common::IpRange> ranges, uint32_t interface_index);

// Does not record it. A failure is logged.
bool add_route(const route& added);

// Keeps the servers reachable when the kill switch takes the default routes away.
void add_host_routes(const std::vector<common::IpAddress>& servers);

// Records the host routes to the servers that `before` lacked, whoever added them, so that they go with the
// connection; a route that was there before it started is never taken, nor one that is recorded already.
void record_new_host_routes(const std::vector<common::IpAddress>& servers, route_table before);

// Records the host routes to `servers` that have come since `before` by the way of one of its default routes, as an
// engine adds them past its tunnel, so that they go with the connection however it ends. Answers where the other
// host routes that have so come and are not recorded lead: to somebody else's hosts, or to servers not known yet.
std::vector<common::IpAddress> record_new_server_routes(std::span<const common::IpAddress> servers, route_table before);

std::string network_record_path();

// Nothing recorded when the file is missing or unreadable.
network_record read_network_record(const std::string& path);
bool write_network_record(const std::string& path, const network_record& record);

// Each with what is left of its lifetime, and then the record at `path` goes. Those that could not be added stay
// recorded there for a later try, in `kept`, which tells whose they are; the result is false then.
// Each failure is logged once while it lasts, with Windows' reason.
bool put_back_recorded(const std::string& path, const std::vector<route>& lost, network_record kept = {});

// The recorded defaults that are away and are not among `lost`, those that may go back, are dropped with a log line:
// on another network a recorded router may be anybody's, and a second way out beside the new one.
void log_defaults_left_away(const network_record& record, route_table table, route_table lost);

// Whether the log has told already that none of `routes` could go back from the record at `path`: trying them again
// says nothing more of them.
bool put_back_failures_told(const std::string& path, route_table routes);

// Removes a record at `path` of an earlier start of Windows, and says so: a restarted computer builds its routes anew.
// True when there was one.
bool drop_record_of_earlier_boot(const std::string& path);

// Adds to what is recorded already, in a record of this start of Windows.
bool record_network_state(const network_record& addition);

// Undoes what is recorded, and removes the record; one of an earlier start of Windows is dropped. False when a default
// route could not be put back.
bool restore_network_state();

}  // namespace lumrel
