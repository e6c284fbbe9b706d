// Reads the adapters and routes from Windows.
#pragma once

#include <optional>

#include "gui/connection/network/survey.h"

// A failure is logged and gives nothing.
std::optional<NetworkSurvey> survey_network();
