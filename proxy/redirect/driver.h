// Loads WinDivert.dll from beside the program, and clears away the driver services of other versions.
#pragma once

#include <optional>

#include "proxy/redirect/windivert.h"

namespace drovel {

struct WinDivertLibrary {
    windivert::Open* open = nullptr;
    windivert::Recv* recv = nullptr;
    windivert::Send* send = nullptr;
    windivert::Close* close = nullptr;
    windivert::ParsePacket* parse_packet = nullptr;
    windivert::CalcChecksums* calc_checksums = nullptr;
    windivert::CheckFilter* check_filter = nullptr;
};

// Logs why it fails.
std::optional<WinDivertLibrary> load_windivert();
void unload_windivert();

}  // namespace drovel
