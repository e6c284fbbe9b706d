// Judges this computer's clock by what servers say, and posts "ClockWrong" when it turns out wrong. For any thread.
#pragma once

#include <cstdint>
#include <string>

// The Date header of an HTTPS answer, with the wall clock (since 1970) and the tick count at its arrival.
void note_server_date(const std::string& date, const std::string& host, int64_t wall_ms, uint64_t ticks_ms);

// The host's certificate is not yet or no longer valid by this computer's clock.
void note_certificate_clock_failure(const std::string& host);

// A VPN server turned a connection down in a way that a wrong clock can cause.
void note_vpn_rejection();

// For WM_TIMECHANGE.
void handle_system_time_change();

// False while the offset against the API server is unknown. It is negative when this computer is behind.
bool clock_offset_ms(int64_t& offset);
