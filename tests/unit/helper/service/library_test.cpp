#include "helper/service/library/library.h"

#include <future>

#include "common/program_path.h"
#include "common/utf.h"
#include "helper/service/library/dns.h"
#include "helper/service/library/killswitch.h"
#include "helper/service/library/operations.h"
#include "helper/service/library/pid_files.h"
#include "tests/unit/helper/service/captured_log.h"
#include "tests/unit/helper/service/listener.h"
#include "tests/unit/helper/service/scratch_folder.h"

namespace {

using namespace lumrel;
using Steps = std::vector<std::string>;

Steps steps;

bool note(std::string step) {
    steps.push_back(std::move(step));
    return true;
}

// A kind whose file holds its name, over network settings that only take notes.
engine_ops noting_engines() {
    engine_ops ops;
    ops.dns.cancel_start = config_request_cancel;
    ops.dns.parse_config = [](lumrel_config& config) {
        config.name = config.file_text;
        return config_claim_name(config);
    };
    ops.dns.start = [](lumrel_config& config) {
        config_mark_running(config);
        make_file(*config_pid_file_path(config), std::to_string(GetCurrentProcessId()));
        return true;
    };
    ops.dns.stop = [](lumrel_config& config) {
        config_reset_instance(config);
        return note("stop " + config.name);
    };
    ops.dns.get_log = [](lumrel_config&, size_t) { return std::optional<std::string>("the engine's log"); };
    ops.set_dns_servers = [](const lumrel_config&, std::span<const std::string> servers) {
        return note("set " + common::join(servers, " "));
    };
    ops.revert_dns = [] { return note("revert"); };
    ops.revert_system_proxy = [](lumrel_config*) { return note("proxy"); };
    ops.drovel_force_shutdown = [] { note("drovel"); };
    return ops;
}

class Library : public testing::Test {
protected:
    Library() {
        lumrel_set_engine_ops(noting_engines());
        EXPECT_TRUE(lumrel_set_tmp_dir(folder, lumrel_open));
        steps.clear();
    }

    ~Library() override {
        for (const config_ptr& config : all_configs()) lumrel_remove_config(config->name);
        lumrel_set_engine_ops({});
    }

    config_ptr add(const std::string& name, ConnectionKind kind = ConnectionKind::dns,
                   const user_rights& caller = lumrel_open) {
        return lumrel_add_config(make_file(folder + "/connection.conf", name), kind, caller);
    }

    config_ptr run(const std::string& name) {
        config_ptr config = add(name);
        EXPECT_TRUE(lumrel_start_config(name));
        return config;
    }

    const std::string folder = make_scratch_folder();
    const CapturedLog log;
    const Listener name_server{"127.0.0.1", 53};
};

TEST_F(Library, RefusesWhatItCouldNotServe) {
    EXPECT_TRUE(add(std::string(250, 'n')));
    EXPECT_FALSE(add(std::string(251, 'n')));
    EXPECT_TRUE(log.has("Invalid configuration name 'nnn"));
    EXPECT_FALSE(add(""));
    EXPECT_FALSE(add(std::string("a\0b", 3)));
    for (const uint32_t kind : {0, 3, 7}) EXPECT_FALSE(add("home", ConnectionKind{kind}));
    EXPECT_EQ(all_configs().size(), 1u);
}

TEST_F(Library, UsesNoFileOrFolderThatTheCallerCouldNot) {
    EXPECT_FALSE(add("home", ConnectionKind::dns, rights_without(GENERIC_READ)));
    EXPECT_TRUE(log.has("Failed to open configuration file"));

    run("home");
    EXPECT_FALSE(lumrel_set_tmp_dir("C:/windows", rights_without(FILE_ADD_FILE)));
    EXPECT_FALSE(lumrel_set_tmp_dir("C:/no such folder", lumrel_open));
    EXPECT_TRUE(log.has("Path 'C:/no such folder' does not exist. Using default tmp dir."));
    EXPECT_EQ(tmp_dir(), folder);
    EXPECT_EQ(running_config_count(), 1u);
}

TEST_F(Library, ANewConfigurationRetiresItsNamesake) {
    run("home")->dns_servers = {"127.0.0.1"};
    lumrel_set_dns("home");
    const config_ptr newer = add("home");
    EXPECT_EQ(steps, (Steps{"set 127.0.0.1", "revert", "stop home"}));
    EXPECT_EQ(all_configs(), std::vector{newer});
}

TEST_F(Library, CleansUpNewestFirst) {
    run("older");
    const config_ptr idle = add("idle");
    run("newer");
    lumrel_cleanup();
    EXPECT_EQ(steps, (Steps{"stop newer", "stop older", "drovel", "proxy", "revert"}));
    EXPECT_TRUE(config_is_cancelled(*idle));
    EXPECT_TRUE(all_configs().empty());
}

TEST_F(Library, KeepsToTheLimitOfRunningConfigurations) {
    lumrel_set_max_connections(1);
    const config_ptr first = run("first");
    add("second");
    EXPECT_FALSE(lumrel_start_config("second"));
    EXPECT_FALSE(lumrel_stop_config("second"));

    lumrel_set_auth("first", "user", "password");
    EXPECT_TRUE(lumrel_stop_config("first"));
    EXPECT_EQ(first->auth_password, "");
    EXPECT_FALSE(lumrel_access(folder + "/com.zembric.lumrel.dns.0.pid"));
    EXPECT_TRUE(lumrel_start_config("second"));
    lumrel_set_max_connections(0);
}

TEST_F(Library, AppliesOnlyTheDnsServersThatAnswer) {
    const config_ptr config = add("home");
    config->dns_servers = {"127.0.0.2"};
    EXPECT_FALSE(lumrel_set_dns("home")) << "no engine runs";
    lumrel_start_config("home");
    EXPECT_TRUE(lumrel_set_dns("home") && lumrel_revert_dns("home"));
    EXPECT_TRUE(log.has("Configured DNS servers are unreachable; falling back to system DNS"));

    config->dns_servers.emplace_back("127.0.0.1");
    for (const config_flag flag : {config_flag::tun_mode, config_flag::block_dns_override}) {
        config->flags.set(flag);
        EXPECT_TRUE(lumrel_set_dns("home") && lumrel_revert_dns("home"));
        config->flags.clear(flag);
    }
    EXPECT_EQ(steps, Steps());

    EXPECT_TRUE(lumrel_set_dns("home") && lumrel_cancel_start("home") && lumrel_revert_dns("home"));
    EXPECT_EQ(steps, (Steps{"set 127.0.0.1", "revert"}));

    steps.clear();
    config->flags.clear(config_flag::cancel_requested);
    EXPECT_TRUE(lumrel_set_dns("home") && lumrel_reset_dns("home"));
    EXPECT_EQ(steps, (Steps{"set 127.0.0.1", "revert", "set 127.0.0.1"}));
}

TEST_F(Library, SurvivesCancelsWhileConfigurationsComeAndGo) {
    std::atomic<bool> done = false;
    auto canceller = std::async(std::launch::async, [&] {
        while (!done) lumrel_cancel_start("home");
    });
    for (int round = 0; round < 30; ++round) EXPECT_TRUE(add("home") && lumrel_remove_config("home"));
    done = true;
}

TEST_F(Library, ListsRemotesUntilOneDoesNotFit) {
    const config_ptr config = add("home");
    EXPECT_EQ(lumrel_get_endpoint("home", 256), "");
    config->remotes = {{"10.0.0.1", 1194}, {"2001:db8::1", 443}, {"c", 1}};
    const auto listing = [](size_t size) {
        const remote_list list = lumrel_get_remotes("home", size).value();
        return std::tuple(list.text, list.total, list.listed);
    };
    EXPECT_EQ(listing(36), std::tuple("10.0.0.1:1194,[2001:db8::1]:443,c:1", 3u, 3u));
    EXPECT_EQ(listing(31), std::tuple("10.0.0.1:1194", 3u, 1u));

    config->endpoint = "reported:1";
    EXPECT_EQ(listing(11), std::tuple("reported:1", 1u, 1u));
    EXPECT_EQ(listing(10), std::tuple("", 1u, 0u));
    EXPECT_EQ(lumrel_get_endpoint("home", 11), "reported:1");
    EXPECT_EQ(lumrel_get_endpoint("home", 10), std::nullopt);
}

TEST_F(Library, HandsAFailureTextOutOnce) {
    add("home")->failure_text = "wrong password";
    EXPECT_EQ(lumrel_get_log("home", 6), std::string("wrong\0", 6));
    EXPECT_EQ(lumrel_get_log("home", 100), std::nullopt);
    lumrel_start_config("home");
    EXPECT_EQ(lumrel_get_log("home", 11), "the engine");
}

TEST_F(Library, TellsTheKillSwitchOfATunnelAndItsUplink) {
    const config_ptr config = run("home");
    config->flags.set(config_flag::tun_mode);
    config->sendthrough_ipv6 = "fd00:77::2%3";
    ASSERT_TRUE(lumrel_verify_haltmere(common::to_utf8(common::sibling_path(L"../testing/puppet.exe"))));
    ASSERT_TRUE(lumrel_start_killswitch());
    EXPECT_TRUE(log.has(", watching the tunnel and the uplink eth0)")) << log.text();
    while (!log.has("closed its output")) Sleep(10);
}

TEST(PidFiles, AreRecognisedByName) {
    using enum ConnectionKind;
    const std::pair<const char*, std::optional<pid_file_name>> cases[] = {
        {"C:/t/com.zembric.lumrel.openvpn.16006.pid", pid_file_name{openvpn, 16006}},
        {"com.zembric.lumrel.openvpn.65536.pid", pid_file_name{openvpn, 0}},
        {"com.zembric.lumrel.drovel.pid", pid_file_name{sirrow, 0}},
        {"com.zembric.lumrel.other.1.pid", pid_file_name{unknown, 1}},
        {"com.zembric.lumrel.dns.pid", std::nullopt},
        {"com.zembric.lumrel.dns.0.txt", std::nullopt},
        {"com.zembric.lumrel.dr.1/x.pid", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(parse_pid_file_name(path), expected) << path;
}

}  // namespace
