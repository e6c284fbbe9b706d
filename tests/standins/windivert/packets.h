// The packet helpers of the WinDivert stand-in, which the fuzzer uses too. IPv6 extension headers are not known.
#pragma once

#include "proxy/redirect/windivert.h"

drovel::windivert::ParsePacket parse_packet;
drovel::windivert::CalcChecksums calc_checksums;
