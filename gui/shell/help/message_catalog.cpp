#include "gui/shell/help/message_catalog.h"

namespace {

using enum MessagePlatforms;

constexpr CatalogEntry kEntries[] = {
    {"V34A23", kBoth, "Waiting for the VPN helper",
     "The app has not heard from its VPN helper yet. The helper is the part of the app that changes the network "
     "settings, and you cannot connect without it. This is normal for a short time after the app starts or after this "
     "computer wakes up.",
     "Wait a minute. If the message stays, restart this computer. If it still stays, reinstall the app and make sure "
     "that no security software blocks it."},
    {"V34A24", kBoth, "VPN in use",
     "Another user who is signed in to this computer is connected to the VPN. Only one user at a time can use the VPN.",
     "Ask the other user to disconnect and quit the app. Then connect again."},
    {"V34A25", kWindows, "Already in use by another user on this computer",
     "Only one copy of the app can run on a computer, and another Windows user has it open.",
     "Ask the other user to quit the app. Then start it again."},
    {"V34A26", kWindows, "Could not find window of already launched instance",
     "The app already runs for your Windows account in another session, for example through Remote Desktop.",
     "Quit the app in the other session. Then start it again."},
    {"V34A27", kOtherSystem, "VPN helper installation cancelled",
     "The VPN helper was not installed, because the administrator prompt was cancelled.",
     "Start the app again and approve the prompt."},
    {"V34A28", kBoth, "VPN helper refused this application (in the log)",
     "The VPN helper refuses to work for this copy of the app, because the copy failed a signature check. The copy can "
     "be damaged, incomplete or changed.",
     "Download the latest version of the app from the website of your provider and install it. Then start the app "
     "again."},
    {"V34A29", kOtherSystem, "Helper app is behaving erratically",
     "The VPN helper gave an answer that the app did not expect.", "Restart the computer."},
    {"V34A2A", kOtherSystem, "Helper tool is not available", "The VPN helper is not installed or does not start.",
     "Reinstall the app."},
    {"V34A2C", kBoth, "Cannot connect to the VPN helper (in the log)",
     "The app cannot reach its VPN helper. One such line just after the app starts or after this computer wakes up is "
     "normal. When the line repeats, security software has probably removed or blocked the helper.",
     "Reinstall the app, and add an exception for the app in your security software."},
    {"V34A2D", kBoth, "Login failed",
     "The account service refused your account, and the app removed the account from this computer. The username or "
     "password can be wrong, or the account can be expired or disabled.",
     "If the message gives a reason, act on that reason. If not, check your account on the website of your provider. "
     "Then sign in again and type the username and password carefully."},
    {"V34A2E", kOtherSystem, "Login failed: API server returned error code",
     "The account service answered the login with an error.", "Try again later."},
    {"V34A2F", kBoth, "Login failed: must use a secure connection (HTTPS)",
     "The address of the account starts with http://. The app accepts only secure addresses, which start with "
     "https://.",
     "Add the account again with the https:// address that your provider gave you."},
    {"V34A32", kBoth, "Too many logins active",
     "Your provider limits how many devices can be signed in at the same time, and your account has reached that "
     "limit.",
     "Sign out on a device that you do not use, or manage your logins on the page that the message offers. Then try "
     "again."},
    {"V34A34", kBoth, "Device limit reached",
     "Your account already has the maximum number of registered devices. The app keeps the account and tries again "
     "later.",
     "On the website of your provider, remove a device that you no longer use. The message goes away when the account "
     "is within its limit."},
    {"V34A35", kBoth, "Application not supported",
     "Your provider no longer accepts this version of the app. The app removed the account and looks for an update.",
     "Install the update that the app offers, or download the latest version from the website of your provider. Then "
     "sign in again."},
    {"V34A36", kBoth, "The API server appears to be unavailable",
     "The app could not reach the account service to sign in. A blocked network, a Wi-Fi network that wants you to log "
     "in first, or security software causes this as often as a problem at the provider.",
     "Check that websites open in your browser; on a public Wi-Fi network, log in to it first. Make sure that no "
     "firewall or security software blocks the app. Then try again, or try another network."},
    {"V34A37", kBoth, "Duplicate account",
     "The account that you added is already in the app. The app keeps only one copy of it.", nullptr},
    {"V34A38", kBoth, "Connection failed", "The last attempt to connect did not complete.",
     "Connect again. If it fails again, choose another server or connection type."},
    {"V34A39", kBoth, "Server list update failed",
     "The app could not get the latest server list. It keeps using the list that it has, and tries again at the time "
     "shown.",
     "Usually nothing: the app tries again by itself. If the message stays, check your internet connection, and make "
     "sure that no firewall or security software blocks the app."},
    {"V34A3A", kBoth, "Server not available",
     "Your provider marks this server as unavailable, for example during maintenance.", "Choose another server."},
    {"V34A3C", kBoth, "No selectable connections",
     "While you are connected, the app cannot switch to the server that you chose: with the current settings, that "
     "server has no connection that the app can use.",
     "Disconnect first and then choose the server, or choose another server."},
    {"V34A3D", kBoth, "Not connected to network", "This computer has no network connection, so the VPN cannot connect.",
     "Connect to a Wi-Fi network or plug in a network cable. Then connect the VPN."},
    {"V34A3E", kOtherSystem, "Authentication failed", "The VPN server refused the credentials of the connection.",
     "Update the configuration, then connect again."},
    {"V34A3F", kWindows, "Credentials required",
     "This connection needs a username and password that your provider did not include in its configuration.",
     "Choose another connection type or server, and tell your provider about the problem."},
    {"V34A42", kBoth, "VPN killswitch protection active",
     "The VPN killswitch blocks all internet traffic, because the VPN connection failed or the network changed. This "
     "keeps your traffic from leaving outside the VPN. You have no internet until the VPN is back or the killswitch is "
     "off.",
     "In the message, click Yes to open the network and connect again. In the main window, Disable VPN killswitch "
     "opens the network without connecting."},
    {"V34A43", kBoth, "Connection failure",
     "The VPN connection stopped unexpectedly. The app connects again by itself.",
     "Usually nothing. If it happens often, choose another server or connection type."},
    {"V34A45", kBoth, "VPN connection problem",
     "The VPN is connected, but the VPN server does not answer through it. The connection probably does not carry your "
     "traffic.",
     "Choose another server or connection type."},
    {"V34A46", kBoth, "Wrong date and time",
     "The clock of this computer differs 10 minutes or more from the time of the VPN servers. Some VPN servers then "
     "refuse connections, so the VPN might not work well.",
     "In Settings > Time & language > Date & time, turn on the automatic time and time zone. Then connect again."},
    {"V34A47", kBoth, "Another program interferes with the VPN",
     "Another program on this computer, such as another VPN, a proxy tool or security software that filters traffic, "
     "sends the connections of the VPN back into the app. The VPN cannot carry traffic this way.",
     "Quit the other program, or turn off its VPN, proxy or filter. Then connect again. Another server does not help."},
    {"V34A48", kBoth, "Unexpected change to proxy settings",
     "Another program changed the system proxy settings while the VPN was connected. The VPN might not work as "
     "intended.",
     "Find the program that changes the proxy settings, such as another VPN or proxy tool, and quit it. Then connect "
     "again."},
    {"V34A49", kBoth, "Could not be uninstalled",
     "The app could not remove itself, because the administrator prompt was cancelled or the removal failed. The "
     "settings of the app are reset anyway.",
     "Click Retry and approve the administrator prompt. Click Cancel to only reset the settings and restart the app."},
    {"V34A4A", kOtherSystem, "Cannot be uninstalled right now", "The app is still at work and cannot remove itself.",
     "Disconnect, then try again."},
    {"V34A4C", kBoth, "Could not locate, or Unable to load",
     "A file of the app is missing or cannot be read. Security software may have put it in quarantine.",
     "Check the quarantine of your security software and restore the files of the app. Then reinstall the app."},
    {"V34A4D", kBoth, "Not allowed to create folder",
     "The app cannot create or write the folder where it keeps its settings.",
     "Make sure that the disk is not full and that no security software protects the folder."},
    {"V34A4E", kBoth, "Cannot initialize master password",
     "The app could not store the key that protects your saved accounts.",
     "Restart the computer and start the app again."},
    {"V34A4F", kWindows, "Initialization error", "Windows refused a basic step that the app needs to start.",
     "Restart the computer and start the app again. If the message comes back, reinstall the app."},
    {"V34A52", kWindows, "Failed to register window class, or No window",
     "Windows could not create a window or an icon of the app. The computer can be low on resources, or the "
     "installation can be damaged.",
     "Restart the computer. If the message comes back, reinstall the app."},
    {"V34A53", kWindows, "Fatal error", "The app could not prepare a network request to the account service.",
     "Start the app again. If the message comes back, reinstall the app."},
    {"V34A54", kOtherSystem, "Could not move to Applications folder", "The app could not move itself.",
     "Move the app by hand."},
    {"V34A56", kBoth, "The trace could not start",
     "The connectivity trace could not begin. The message gives the reason.",
     "Act on the reason in the message. Then try again."},
    {"V34A57", kBoth, "The trace could not be exported", "The app could not write the zip file of the trace.",
     "Save the trace to another place, for example the Desktop, and try again."},
    {"V34A58", kBoth, "Hot key not changed",
     "Another action already uses the new key combination, or the system refused it. The previous hot key stays.",
     "Choose another key combination."},
    {"V34A59", kBoth, "This rule already exists",
     "The VPN Bypass list already has this rule, so it already applies. Upper and lower case do not make a rule "
     "different.",
     nullptr},
    {"V34A5A", kOtherSystem, "Invalid settings", "A value that you entered cannot be used.", "Correct the value."},
    {"V34A5C", kOtherSystem, "Connection gone", "The connection was removed while you edited it.", nullptr},
    {"V34A5D", kOtherSystem, "Settings not saved", "The app could not write its settings.",
     "Make sure that the disk is not full."},
    {"V34A5E", kOtherSystem, "Unable to add property", "The connection cannot have this property.",
     "Check the name of the property."},
    {"V34A5F", kOtherSystem, "Unable to set new value", "The property cannot have this value.", "Enter another value."},
    {"V34A62", kOtherSystem, "Import failed", "The file is not a configuration that the app can read.",
     "Get the file from your provider again."},
    {"V34A63", kOtherSystem, "No mail application", "No mail program is set up to send the log.",
     "Set up a mail program."},
    {"V34A64", kWindows, "Failed to monitor file",
     "The app cannot follow the log file of a VPN engine. The connection can still work, but the app can miss some of "
     "its events.",
     "Disconnect and connect again. If the message comes back, make sure that no security software blocks access to "
     "the files of the app."},
    {"V34A65", kWindows, "Could not be removed completely",
     "The app removed itself, but some of its files were still in use, so its folder is still there.",
     "Restart the computer and delete the folder that the message names."},
    {"V34A67", kBoth, "Account suspended",
     "Your provider suspended your account because an invoice is overdue. The app keeps the account, its settings and "
     "its server list, and checks the account again at its normal times.",
     "Pay the invoice on the website of your provider. The app works again as soon as the provider restores the "
     "account. To check at once, update the configuration from the options menu."},
    {"V34A68", kBoth, "Account suspended",
     "Your provider suspended your account because of BitTorrent use through the VPN. The app keeps the account, its "
     "settings and its server list, and checks the account again at its normal times.",
     "Contact your provider. The app works again as soon as the provider restores the account."},
    {"V34A69", kBoth, "Account suspended",
     "Your provider suspended your account for a breach of its terms of service. The app keeps the account, its "
     "settings and its server list, and checks the account again at its normal times.",
     "Contact your provider. The app works again as soon as the provider restores the account."},
    {"V34A6A", kBoth, "Account suspended",
     "Your provider suspended your account because it is used on more devices than your plan allows. The app keeps the "
     "account, its settings and its server list, and checks the account again at its normal times.",
     "On the website of your provider, remove a device that you no longer use, or contact your provider. The app works "
     "again as soon as the provider restores the account."},
    {"V34A6C", kBoth, "Account suspended",
     "Your provider suspended your account. The message says why. The app keeps the account, its settings and its "
     "server list, and checks the account again at its normal times.",
     "Act on the reason in the message, or contact your provider. The app works again as soon as the provider restores "
     "the account."},
};

}  // namespace

std::span<const CatalogEntry> message_catalog() {
    return kEntries;
}
