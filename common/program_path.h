// Where the running program lies. The product's programs find each other in its folder.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Each is empty when Windows does not tell the program's path.
std::wstring program_path();
std::wstring program_folder();  // without a closing backslash
std::wstring sibling_path(std::wstring_view file_name);

}  // namespace common
