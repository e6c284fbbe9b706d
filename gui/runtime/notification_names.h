// The names of all notifications, each with the object that its poster passes.
#pragma once

// Accounts.
inline constexpr char kConfigurationChanged[] = "ConfigurationChanged";    // APIServer, or none
inline constexpr char kConfigurationRestored[] = "ConfigurationRestored";  // the list of accounts
inline constexpr char kGotRegistrationURL[] = "GotRegistrationURL";        // APIServer
inline constexpr char kPingUpdated[] = "PingUpdated";                      // Server

// With the Connection as the object.
inline constexpr char kConnectionStateChanged[] = "ConnectionStateChanged";
inline constexpr char kConnectionUpdated[] = "ConnectionUpdated";
inline constexpr char kConnectionStatisticsChanged[] = "ConnectionStatisticsChanged";
inline constexpr char kConnectionKillswitchActiveAfterSuspension[] = "ConnectionKillswitchActiveAfterSuspension";
inline constexpr char kConnectionKillswitchActiveAfterFailure[] = "ConnectionKillswitchActiveAfterFailure";
inline constexpr char kVPNReachabilityFailed[] = "VPNReachabilityFailed";

// The network; observers do not read the object.
inline constexpr char kNetworkUnexpectedProxyChange[] = "NetworkUnexpectedProxyChange";
inline constexpr char kClockWrong[] = "ClockWrong";
inline constexpr char kProxyLoopDetected[] = "ProxyLoopDetected";
inline constexpr char kNetworkConfigurationAddressesDidChange[] = "NetworkConfigurationAddressesDidChange";
inline constexpr char kNetworkConfigurationDNSAddressesDidChange[] = "NetworkConfigurationDNSAddressesDidChange";
inline constexpr char kNetworkConfigurationLinkDidChange[] = "NetworkConfigurationLinkDidChange";
inline constexpr char kNetworkConfigurationProxiesDidChange[] = "NetworkConfigurationProxiesDidChange";

// With the HelperApp as the object.
inline constexpr char kHelperStateChanged[] = "HelperStateChanged";
inline constexpr char kHelperResetState[] = "HelperResetState";

// With the HotKeyManager as the object.
inline constexpr char kToggleHotKeyNotification[] = "ToggleHotKeyNotification";
inline constexpr char kConnectHotKeyNotification[] = "ConnectHotKeyNotification";
inline constexpr char kDisconnectHotKeyNotification[] = "DisconnectHotKeyNotification";

// The program.
inline constexpr char kLoggerUpdate[] = "LoggerUpdate";                          // Logger
inline constexpr char kConnectivityTraceChanged[] = "ConnectivityTraceChanged";  // none
inline constexpr char kProgramSettingsChanged[] = "ProgramSettingsChanged";      // none
