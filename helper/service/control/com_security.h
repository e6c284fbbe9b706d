// The process's COM security, which every COM proxy without a blanket of its own takes, WMI's among them.
#pragma once

namespace helper {

// Once, before any COM call of the helper; the calling thread stays in the multithreaded apartment, which keeps the
// setting for the life of the process. A failure is logged, and WMI calls may then be refused.
void set_com_security();

}  // namespace helper
