// Takes the place of a system program, and writes its arguments, one a line, to its own path plus ".arguments".
#include "common/file.h"
#include "common/program_path.h"
#include "common/utf.h"

int wmain(int argc, wchar_t** argv) {
    std::string lines;
    for (int index = 1; index < argc; ++index) lines += common::to_utf8(argv[index]) + '\n';
    return common::replace_file(common::program_path() + L".arguments", lines) ? 0 : 1;
}
