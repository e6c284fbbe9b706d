// The fonts of all windows, derived from the system's message font.
#pragma once

#include "common/handle.h"

namespace winui {

using Font = common::Owner<HFONT, DeleteObject>;

// Start-up creates the two fonts and the clean-up deletes them. Either may be null.
void create_fonts();
void delete_fonts();
HFONT message_font();
HFONT monospace_font();

class bold_font {
public:
    explicit bold_font(HFONT base);

    // The base font when no bold copy could be made.
    HFONT get() const { return bold_ ? bold_.get() : base_; }

private:
    HFONT base_;
    Font bold_;
};

}  // namespace winui
