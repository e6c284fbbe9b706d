// What the lines of a service block mean, and what a finished service must have. Both log their refusals.
#pragma once

#include "proxy/base/parsing.h"
#include "proxy/config/service.h"

namespace drovel {

bool apply_service_key(service& service, const KeyValue& pair, int line_number, const DataTables& tables);

bool close_service(service& service, const DataTables& tables);

}  // namespace drovel
