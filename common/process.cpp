#include "common/process.h"

#include <vector>

namespace common {

Process start_process(ProcessStart start, StartStage* failed_stage) {
    const auto fail = [&](StartStage stage) {
        if (failed_stage) *failed_stage = stage;
        return Process{};
    };

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
    startup.StartupInfo.lpDesktop = const_cast<wchar_t*>(start.desktop);

    std::vector<HANDLE> inherited;
    if (start.input) inherited.push_back(start.input);
    if (start.output) inherited.push_back(start.output);

    std::vector<char> storage;
    Owner<LPPROC_THREAD_ATTRIBUTE_LIST, DeleteProcThreadAttributeList> attributes;
    if (!inherited.empty()) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage.resize(size);
        startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)) {
            return fail(StartStage::attribute_list);
        }
        attributes.reset(startup.lpAttributeList);
        if (!UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                       inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
            return fail(StartStage::handle_list);
        }
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = start.input;
        startup.StartupInfo.hStdOutput = startup.StartupInfo.hStdError = start.output;
        start.flags |= EXTENDED_STARTUPINFO_PRESENT;
    }

    PROCESS_INFORMATION created{};
    const BOOL inherit = !inherited.empty();
    const BOOL started =
        start.user_token ? CreateProcessAsUserW(start.user_token, start.program.c_str(), start.command_line.data(),
                                                nullptr, nullptr, inherit, start.flags, start.environment, start.folder,
                                                &startup.StartupInfo, &created)
                         : CreateProcessW(start.program.c_str(), start.command_line.data(), nullptr, nullptr, inherit,
                                          start.flags, start.environment, start.folder, &startup.StartupInfo, &created);
    if (!started) return fail(StartStage::creation);
    return {Handle(created.hProcess), Handle(created.hThread), created.dwProcessId};
}

Pipe create_child_pipe(PipeUse use) {
    Pipe pipe;
    if (!CreatePipe(pipe.parent_end.put(), pipe.child_end.put(), nullptr, 0)) return {};
    if (use == PipeUse::child_input) std::swap(pipe.parent_end, pipe.child_end);
    if (!SetHandleInformation(pipe.child_end.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return {};
    return pipe;
}

}  // namespace common
