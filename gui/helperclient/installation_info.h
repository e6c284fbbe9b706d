// How the running program was installed, as the registry and the Windows Installer know it.
#pragma once

#include <string>
#include <string_view>

// Each text is empty when unknown.
struct InstallationInfo {
    std::wstring folder;            // of the running program, without a closing backslash
    std::wstring product_code;      // in braces
    std::wstring display_name;      // of the uninstall entry
    std::wstring cached_installer;  // the package that can remove the product; only when the file exists

    // Looks in one view (KEY_WOW64_64KEY or KEY_WOW64_32KEY) for the Windows Installer's entry of `folder`, and takes
    // its product code and display name.
    bool find_uninstall_entry(unsigned long registry_view);

    // Deletes the current user's registry keys of the product.
    void remove_user_keys() const;

    std::wstring helper_path() const;
};

InstallationInfo find_cached_installer();

// Whether the text is a GUID in braces.
bool is_product_code(std::wstring_view text);

// The form that the Windows Installer uses in registry key names; empty unless there are 32 hexadecimal digits.
std::wstring packed_product_code(std::wstring_view product_code);
