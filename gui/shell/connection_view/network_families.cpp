#include "gui/shell/connection_view/network_families.h"

NetworkFamilies NetworkFamilyMemory::families(NetworkFamilies seen, bool kill_switch_armed) {
    if (seen.any()) {
        if (!kill_switch_armed) open_ = seen;
        return seen;
    }
    return kill_switch_armed ? open_ : seen;
}
