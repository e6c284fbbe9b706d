// Whether Windows Defender Firewall's service runs: netsh tells a missing rule from a failure only by that.
#pragma once

namespace lumrel {

// False also while it starts or stops, and when it cannot be asked.
bool firewall_service_runs();

}  // namespace lumrel
