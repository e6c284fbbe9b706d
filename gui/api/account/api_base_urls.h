// The provider's three API URLs, and which of them is in turn. The turn is kept across runs.
#pragma once

#include <string>

// Call once at start-up, when the settings can be read.
void api_base_urls_init();

std::string current_api_base_url();

// Moves on to the next URL and returns it.
std::string advance_api_base_url();
