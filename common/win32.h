// The Windows headers that must come first, in the order they need.
#pragma once

#include <winsock2.h>

#include <windows.h>
#include <ws2tcpip.h>
