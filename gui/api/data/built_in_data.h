// Texts that generate.py compiles into the program.
#pragma once

#include <string_view>

// A JSON object that maps template names to arrays of properties, as "global_properties" of an INFO reply does.
extern const std::string_view kBuiltInTemplates;
