// Turns an answer whose status is not 200 into an error, with what the service's headers say about it.
#pragma once

#include "gui/api/api_log.h"
#include "gui/api/error.h"
#include "gui/api/http/http_response.h"
#include "gui/api/protocol/request_type.h"

ErrorPtr error_for_status(const HTTPResponse& response, LumrelRequestType type, bool redirect_accepted,
                          const ApiLog& log);
