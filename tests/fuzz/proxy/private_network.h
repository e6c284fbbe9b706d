// A network of the fuzzer's own, so that a server under test listens on no loopback that others share.
#pragma once

// Moves the process into a new network namespace with its loopback up. False when the system forbids that.
bool enter_private_network();
