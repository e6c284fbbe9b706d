#include "gui/settings/model/connection_control.h"

#include <atomic>

namespace {

std::atomic<ConnectionCollector*> current_collector = nullptr;

}  // namespace

void set_connection_collector(ConnectionCollector* collector) {
    current_collector = collector;
}

ConnectionCollector* connection_collector() {
    return current_collector;
}
