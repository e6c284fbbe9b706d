// Brings the view's changing texts and states up to date, from the model alone. Main thread only, unless noted.
#pragma once

#include "gui/shell/connection_view/status_texts.h"

class Connection;

// Cheap, and writes only what differs. Does nothing without a display.
void connection_window_refresh();
void post_connection_window_refresh();  // for any thread

Situation current_situation();

// Nothing for null, and for a connection whose server is gone.
std::optional<ConnectionSummary> summarize(const Connection* connection);
