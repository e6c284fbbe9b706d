#include "tests/unit/gui/helperclient/fake_shell.h"

#include "common/process.h"
#include "common/program_path.h"

#include <objbase.h>
#include <shellapi.h>

namespace test {
namespace {

FakeShell* shell = nullptr;

HANDLE ended_process(DWORD exit_code) {
    common::Process process = common::start_process({.program = common::program_path(), .flags = CREATE_SUSPENDED});
    TerminateProcess(process.handle.get(), exit_code);
    return process.handle.release();
}

// A second initialisation of the same kind answers S_FALSE.
bool in_apartment() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(result)) CoUninitialize();
    return result == S_FALSE;
}

BOOL WINAPI execute(SHELLEXECUTEINFOW* start) {
    shell->starts.push_back({start->lpVerb, start->lpFile, start->lpParameters, start->hwnd, in_apartment()});
    if (shell->error != ERROR_SUCCESS) {
        SetLastError(shell->error);
        return FALSE;
    }
    shell->effect();
    if (start->fMask & SEE_MASK_NOCLOSEPROCESS) start->hProcess = ended_process(shell->exit_code);
    return TRUE;
}

}  // namespace

FakeShell::FakeShell() {
    shell = this;
}

FakeShell::~FakeShell() {
    shell = nullptr;
}

}  // namespace test

// The linker takes this pointer in place of the import from shell32.dll.
extern "C" {
auto __imp_ShellExecuteExW = &test::execute;
}
