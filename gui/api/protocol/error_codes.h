// The codes of the API client's errors that callers tell apart. Malformed replies have further ones.
#pragma once

inline constexpr int kErrorNoConnection = 41;
inline constexpr int kErrorInsecureUrl = 42;
inline constexpr int kErrorCorruptReply = 48;
inline constexpr int kErrorRedirectRefused = 56;
inline constexpr int kErrorSuspended = 57;  // carries the suspension's reason
inline constexpr int kErrorMovedPermanently = 301;
inline constexpr int kErrorMovedTemporarily = 307;
inline constexpr int kErrorOtherStatus = 400;
inline constexpr int kErrorForbidden = 403;
inline constexpr int kErrorVersionTooOld = 410;
inline constexpr int kErrorTooManyRequests = 429;  // a text is the page where other logins can be ended
inline constexpr int kErrorDeviceLimit = 430;
inline constexpr int kErrorServerFault = 500;
inline constexpr int kErrorNetworkAuthentication = 511;  // a captive portal
inline constexpr int kErrorDuplicateAccount = 1005;
