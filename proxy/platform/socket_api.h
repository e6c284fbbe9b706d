// The system's socket headers, and the few constants whose names differ between the builds.
#pragma once

#ifdef _WIN32
#include "common/win32.h"
#else
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#endif

#include <event2/util.h>

namespace drovel {

#ifdef _WIN32
inline constexpr int kShutdownSending = SD_SEND;
inline constexpr int kErrorTimedOut = WSAETIMEDOUT;
inline constexpr int kErrorsOfEarlierDatagram[] = {WSAECONNRESET, WSAENETRESET};
inline constexpr int kErrorsNotYet[] = {WSAEINTR, WSAEWOULDBLOCK, WSAEINPROGRESS, WSAEALREADY};
inline constexpr int kErrorsOfExhaustion[] = {WSAEMFILE, WSAENOBUFS, WSA_NOT_ENOUGH_MEMORY};
#else
inline constexpr int kShutdownSending = SHUT_WR;
inline constexpr int kErrorTimedOut = ETIMEDOUT;
inline constexpr int kErrorsOfEarlierDatagram[] = {ECONNRESET, ECONNREFUSED};
inline constexpr int kErrorsNotYet[] = {EINTR, EWOULDBLOCK, EINPROGRESS, EALREADY};
inline constexpr int kErrorsOfExhaustion[] = {EMFILE, ENFILE, ENOBUFS, ENOMEM};
#endif

}  // namespace drovel
