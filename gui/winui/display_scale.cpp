#include "gui/winui/display_scale.h"

#include "common/win32.h"

namespace {

int scale_percent = 100;

}  // namespace

int set_dpi(int dpi) {
    scale_percent = MulDiv(dpi, 100, USER_DEFAULT_SCREEN_DPI);
    return scale_percent;
}

int scale_by_dpi(int length) {
    return MulDiv(length, scale_percent, 100);
}
