// Runs its arguments as a program whose standard input is a Windows pipe, and copies its own input there.
// Wine cannot peek into the Unix pipe of a test.
#include <cstdio>
#include <thread>
#include <vector>

#include "common/command_line.h"
#include "common/file.h"
#include "common/process.h"

namespace {

void copy_input(common::Handle pipe) {
    char bytes[4096];
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes, sizeof bytes, &count, nullptr) && count != 0) {
        common::write_all(pipe.get(), {bytes, count});
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> words(argv + 1, argv + argc);
    common::Pipe pipe = common::create_child_pipe(common::PipeUse::child_input);
    const common::Process child = common::start_process({.program = words.at(0),
                                                         .command_line = common::build_command_line(words),
                                                         .input = pipe.child_end.get(),
                                                         .output = GetStdHandle(STD_OUTPUT_HANDLE)});
    if (!child) return -1;
    pipe.child_end.reset();
    std::thread(copy_input, std::move(pipe.parent_end)).detach();

    DWORD exit_code = 0;
    WaitForSingleObject(child.handle.get(), INFINITE);
    GetExitCodeProcess(child.handle.get(), &exit_code);
    return static_cast<int>(exit_code);
}
