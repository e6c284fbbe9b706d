// Opens Windows Defender Firewall to a shared proxy for as long as it is shared. The opening is recorded before it is
// made, so that one which a crashed service left is closed when the next run clears the way.
#pragma once

#include "helper/engines/network/sharing_rules.h"

namespace lumrel {

// A failure is logged: the proxy still serves this computer.
void open_firewall_for_sharing(const shared_proxy& proxy);

// Removes every rule of ours; the record goes once they are gone.
void close_firewall_for_sharing();

// What an earlier run recorded and did not close.
void close_orphaned_firewall_opening();

}  // namespace lumrel
