// The numbers of the program's resources. Macros, because the resource script includes this file too.
#pragma once

#define IDI_PROGRAM 9  // also the tray icon while disconnected
#define IDI_CONNECTED 11
#define IDI_CONNECTED_OVERLAY 13
#define IDI_OPTIONS 15
#define IDI_SHARE 17
#define IDI_AGE_WARNING 24
#define IDI_AGE_ERROR 25

#define IDP_HEADER 14
#define IDP_GENERAL_TAB 18
#define IDP_ADVANCED_TAB 20
#define IDP_SHARING_TAB 21
#define IDP_ACCOUNTS_TAB 23
#define IDP_BYPASS_TAB 26

// Four statuses with 0 to 4 ping bars each, then the four statuses alone.
#define IDP_FIRST_SERVER_ICON 300
#define SERVER_ICON_COUNT 24

#define IDV_BUSY 16
#define IDA_MAIN_WINDOW 122
