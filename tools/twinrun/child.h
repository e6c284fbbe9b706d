// One of twinrun's two children. It does not outlive twinrun: the job ends it, or else this object does.
#pragma once

#include "common/process.h"
#include "common/stop_window.h"
#include "tools/twinrun/options.h"

namespace twinrun {

class Child {
public:
    explicit Child(int number) : number_(number) {}
    ~Child();

    // `job` may be null. With `log`, the child's output goes to that file. On failure GetLastError tells why.
    bool start(const Command& command, HANDLE job, const std::optional<std::wstring>& log = {});

    // Asks the child to end and terminates it when it does not. The window is served meanwhile.
    void stop(common::StopWindow& window);

    HANDLE handle() const { return process_.handle.get(); }
    bool is_running() const;

    // Zero while the child runs.
    DWORD exit_code() const;

private:
    int number_;
    common::Process process_;
    bool in_job_ = false;
    std::wstring log_path_;
};

}  // namespace twinrun
