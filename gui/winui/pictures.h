// The program's icons and PNG resources at the size that a window needs.
#pragma once

#include "common/handle.h"
#include "gui/winui/resource_ids.h"

namespace winui {

using Bitmap = common::Owner<HBITMAP, DeleteObject>;
using Icon = common::Owner<HICON, DestroyIcon>;

// Shared: not to be destroyed.
HICON program_icon();

// Square, `size` in pixels; empty on failure.
Icon load_icon(int resource, int size);

// 32 bits per pixel, top-down, alpha not premultiplied. A width or height of 0 keeps the picture's own size.
// A failure is logged and gives an empty bitmap. COM must be initialised.
Bitmap load_png_resource_bitmap(int resource, int width, int height);

// The icon drawn into a bitmap with alpha, as menus want it.
Bitmap create_icon_bitmap(HICON icon, int width, int height);

// Shows the bitmap, which must outlive that, in an SS_BITMAP control.
void set_static_bitmap(HWND control, HBITMAP bitmap);

}  // namespace winui
