// Checks of names that end up in paths. The helper service holds names to the same rules.
#pragma once

#include "common/valid_names.h"

using common::is_valid_file_name;
using common::is_valid_label;
using common::is_valid_label_text;
