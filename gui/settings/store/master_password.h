// The random password behind the encrypted settings. Windows protects its file for the signed-in user.
#pragma once

#include <string>

// Reads the file on first use, or makes it. Ends the process when neither is possible.
std::string get_master_password();

// The next use reads the file again.
void forget_master_password();

// Letters and the digits 1 to 9. Ends the process when the system has no random numbers.
std::string make_random_password(size_t length);
