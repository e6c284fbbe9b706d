// The files that belong beside the program.
#pragma once

// Warns about the first one that is missing; the start goes on.
void verify_installed_files();
