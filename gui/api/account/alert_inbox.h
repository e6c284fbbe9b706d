// The messages that an account holds for the user.
#pragma once

#include "gui/api/protocol/message_alert.h"

// Has no lock of its own.
struct AlertInbox {
    // Drops the alerts that are done with and takes the new ones. True when any was dropped or taken.
    bool merge(const MessageAlerts& received);

    MessageAlerts alerts_to_display() const;
    bool holds_error() const;

    MessageAlerts alerts;
    int last_displayed_id = 0;
};
