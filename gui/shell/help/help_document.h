// The help window's text: the catalogue's entries that match a search, as an RTF table.
#pragma once

#include <string>
#include <string_view>

#include "gui/shell/help/message_catalog.h"

// Every word of the query must occur in the entry. A line copied from a box, "Code V34A47.", finds its entry.
bool message_matches_query(const CatalogEntry& entry, std::string_view query);

struct HelpTypography {
    int table_width;  // twips
    std::wstring face = L"Segoe UI";
    int half_points = 18;
};

std::string build_message_help_rtf(const HelpTypography& typography, std::string_view query);
