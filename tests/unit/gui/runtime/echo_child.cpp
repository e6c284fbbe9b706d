// A child for run_process: reads its input to the end, then writes each argument as a line to standard output and
// "done" to standard error. Exits with the number of arguments.
#include "common/file.h"
#include "common/utf.h"

int wmain(int count, wchar_t** arguments) {
    common::read_all(GetStdHandle(STD_INPUT_HANDLE));
    for (int index = 1; index < count; ++index) {
        common::write_all(GetStdHandle(STD_OUTPUT_HANDLE), common::to_utf8(arguments[index]) + "\n");
    }
    common::write_all(GetStdHandle(STD_ERROR_HANDLE), "done");
    return count - 1;
}
