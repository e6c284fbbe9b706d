// The helper commands that bring one connection up, in their order, and those that undo them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gui/connection/file/staged_files.h"
#include "gui/settings/model/connection_control.h"

class HelperApp;

// `start` and `tear_down` block, and belong to one thread at a time; any thread may call the rest.
class HelperSession {
public:
    struct Credentials {
        std::string user;
        std::string password;
    };

    // Each step's finding, passed on as soon as it is made.
    struct Progress {
        std::function<void(const std::wstring& remotes)> found_remotes;
        std::function<void()> connecting;
        std::function<void(const std::wstring& path)> found_log;
    };

    struct Plan {
        ConnectionType type;
        ConnectionFile file;
        std::optional<Credentials> credentials;
        bool kill_switch;
        Progress progress;
    };

    explicit HelperSession(HelperApp& helper) : helper_(helper) {}

    // False, with the reason in the log, when a step fails or the start is aborted. `tear_down` must follow.
    bool start(const Plan& plan);
    void tear_down(bool keep_kill_switch);

    // Returns at once; `start` then returns soon.
    void abort() { aborted_ = true; }
    bool is_aborted() const { return aborted_; }

    std::string config_name() const;
    std::vector<ListeningAddress> listening_addresses() const;

private:
    // The steps.
    bool set_log_level(const Plan& plan);
    bool check_kill_switch(const Plan& plan);
    bool name_programs(const Plan& plan);
    bool write_files(const Plan& plan);
    bool add_config(const Plan& plan);
    bool find_remotes(const Plan& plan);
    bool send_credentials(const Plan& plan);
    bool start_engine(const Plan& plan);
    bool find_engine_log(const Plan& plan);
    bool wait_for_tunnel(const Plan& plan);
    bool set_dns(const Plan& plan);
    bool start_kill_switch(const Plan& plan);
    bool find_listeners(const Plan& plan);

    bool run_cancellable(bool (HelperApp::*command)(const std::string&));
    void log_helper_reason();
    void undo(bool (HelperApp::*command)(const std::string&), const wchar_t* failure);

    HelperApp& helper_;
    std::atomic<bool> aborted_ = false;
    std::optional<StagedFiles> files_;
    bool engine_started_ = false;
    bool kill_switch_started_ = false;

    mutable std::mutex mutex_;  // its holders take no other lock
    std::string name_;
    std::vector<ListeningAddress> listeners_;
};
