#include "gui/settings/window_positions.h"

#include "gui/settings/json_members.h"
#include "gui/settings/store/settings_store.h"
#include "gui/settings/values.h"

using nlohmann::json;

namespace {

struct EdgeKeys {
    std::string_view left, top, right, bottom;
};

constexpr EdgeKeys kMainWindow{"MainWindowPositionLeft", "MainWindowPositionTop", "MainWindowPositionRight",
                               "MainWindowPositionBottom"};
constexpr EdgeKeys kTraceWindow{"TraceWindowPositionLeft", "TraceWindowPositionTop", "TraceWindowPositionRight",
                                "TraceWindowPositionBottom"};

void store_position(const EdgeKeys& keys, const RECT& position) {
    program_settings_store().modify([&](json& document) {
        document[keys.left] = position.left;
        document[keys.top] = position.top;
        document[keys.right] = position.right;
        document[keys.bottom] = position.bottom;
    });
}

}  // namespace

RECT settings_get_main_window_position() {
    return {settings_get_int(kMainWindow.left), settings_get_int(kMainWindow.top), settings_get_int(kMainWindow.right),
            settings_get_int(kMainWindow.bottom)};
}

void settings_set_main_window_position(const RECT& position) {
    store_position(kMainWindow, position);
}

bool settings_get_trace_window_position(RECT& position) {
    return program_settings_store().read([&](const json& document) {
        const auto left = json_as_int(json_value_at(document, kTraceWindow.left));
        const auto top = json_as_int(json_value_at(document, kTraceWindow.top));
        const auto right = json_as_int(json_value_at(document, kTraceWindow.right));
        const auto bottom = json_as_int(json_value_at(document, kTraceWindow.bottom));
        if (!left || !top || !right || !bottom) return false;
        position = {*left, *top, *right, *bottom};
        return true;
    });
}

void settings_set_trace_window_position(const RECT& position) {
    store_position(kTraceWindow, position);
}
