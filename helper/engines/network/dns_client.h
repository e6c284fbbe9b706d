// Windows' DNS client: the notice that its settings have changed, and the emptying of its cache.
#pragma once

namespace lumrel {

// Without the notice it goes on with the servers and rules that it read before. On failure GetLastError tells why.
bool tell_dns_client();

// Answers from before a change would otherwise be given out until they expire.
void flush_dns_cache();

}  // namespace lumrel
