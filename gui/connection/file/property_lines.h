// Turns a connection's properties into lines of its file. These throw std::invalid_argument for what cannot be written.
#pragma once

#include <string>
#include <vector>

#include "gui/settings/model/property.h"

using Lines = std::vector<std::string>;

// For the engines that are configured line by line. Directives that only this program may give are left out.
Lines property_lines(const PropertyList& properties);

// The directives among the properties, then all blobs merged into one line of JSON.
Lines xray_property_lines(const PropertyList& properties, bool debug_log);

// Moves OpenVPN's `remote` lines that name an address of the family before the other ones.
void put_remotes_first(Lines& lines, bool ipv6);
