// Makes a static control look like a link: grey, with a hand cursor, and underlined under the pointer.
#pragma once

#include "gui/winui/control.h"

// The control needs SS_NOTIFY and its font.
void make_hyperlink(winui::control_ref label);
