// What a client can do with one named configuration. An unknown name fails without a log line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "helper/service/library/engine_ops.h"

namespace lumrel {

bool lumrel_start_config(std::string_view name);
bool lumrel_stop_config(std::string_view name);
bool lumrel_wait_connected(std::string_view name);

// Safe while another thread holds the library.
bool lumrel_cancel_start(std::string_view name);

bool lumrel_set_auth(std::string_view name, std::string_view user, std::string_view password);
bool lumrel_set_user_token(std::string_view name, common::Handle token);
bool lumrel_set_proxy(std::string_view name, const proxy_entry& proxy);

std::optional<ipc::TransferredReply> lumrel_get_transferred(std::string_view name);
std::optional<outbound_rows> lumrel_get_outbound_stats(std::string_view name);

// `size` is the room for the text and a closing zero byte. A saved failure text comes with that byte.
std::optional<std::string> lumrel_get_log(std::string_view name, size_t size);
std::optional<std::string> lumrel_get_log_file(std::string_view name, size_t size);
std::optional<std::string> lumrel_fetch_listening_address(std::string_view name, size_t size);
std::optional<std::string> lumrel_get_endpoint(std::string_view name, size_t size);

struct remote_list {
    std::string text;
    uint32_t total = 0;
    uint32_t listed = 0;  // how many of them fit the text
};

std::optional<remote_list> lumrel_get_remotes(std::string_view name, size_t size);

}  // namespace lumrel
