#include "helper/engines/network/sharing_firewall.h"

#include "helper/engines/network/firewall_service.h"
#include "helper/engines/run_program.h"
#include "helper/service/library/files.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

constexpr std::chrono::seconds kTimeForNetsh{10};

std::string record_path() {
    return tmp_path(ipc::kFirewallRestoreFile);
}

program_result run_netsh(std::vector<std::string> words) {
    words.insert(words.begin(), {system_path("netsh.exe"), "advfirewall", "firewall"});
    return run_program(words, kTimeForNetsh);
}

// Nothing when netsh could not tell.
std::optional<bool> rules_left() {
    listing_answer answer{.service_ran_before = firewall_service_runs()};
    answer.exit_code = run_netsh(sharing_rule_listing()).exit_code;
    answer.service_ran_after = firewall_service_runs();
    return sharing_rules_left(answer);
}

}  // namespace

void open_firewall_for_sharing(const shared_proxy& proxy) {
    if (!lumrel_write_file(record_path(), std::string(kSharingRuleName) + "\n", file_readers::all_users)) {
        lumrel_log(kOrdinary, "Could not record the firewall rules for sharing, so the firewall stays as it is");
        return;
    }
    run_netsh(sharing_rule_removal());  // those of a run that could not remove them
    for (const std::vector<std::string>& rule : sharing_rule_additions(proxy)) {
        const program_result added = run_netsh(rule);
        if (!added.succeeded()) {
            lumrel_log(kOrdinary, "Windows' firewall did not let the local network reach the shared proxy: %s",
                       added.output.c_str());
        }
    }
}

void close_firewall_for_sharing() {
    run_netsh(sharing_rule_removal());
    const std::optional<bool> left = rules_left();
    if (left == true) {
        lumrel_log(kOrdinary, "Could not remove the firewall rules for sharing; they are removed at the next start");
        return;
    }
    if (!left) {
        lumrel_log(kOrdinary,
                   "Could not tell whether the firewall rules for sharing are gone; the next start looks again");
        return;
    }
    lumrel_unlink(record_path());
}

void close_orphaned_firewall_opening() {
    if (!read_saved_state(record_path())) return;
    lumrel_log(kOrdinary, "Closing the firewall to the proxy that an earlier run shared");
    close_firewall_for_sharing();
}

}  // namespace lumrel
