// Texts that generate.py compiles into the program.
#pragma once

#include <string_view>

// Mozilla's public root certificates, as PEM.
extern const std::string_view kCaBundle;

// A JSON object that maps template names to arrays of properties, as "global_properties" of an INFO reply does.
extern const std::string_view kBuiltInTemplates;
