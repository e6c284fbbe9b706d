// One server of the VPN service: what the API says about it, how it was used and pinged, and its connections.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "gui/runtime/locked_field.h"
#include "gui/settings/model/connection.h"
#include "gui/settings/model/remote_endpoint.h"
#include "gui/settings/model/server_owner.h"

enum class ServerStatus : int32_t { Online = 0, Problematic = 1, Offline = 2, Unknown = 3 };

// Always held by a shared pointer. Safe to use from any thread.
class Server : public std::enable_shared_from_this<Server> {
public:
    static constexpr int32_t kUnknownPing = -1;

    explicit Server(std::weak_ptr<ServerOwner> owner) : owner_(std::move(owner)) {}

    // Reads all but the connections. Throws std::invalid_argument.
    static std::shared_ptr<Server> from_stored_json(const nlohmann::json& stored, std::weak_ptr<ServerOwner> owner);
    // Appends the stored server's connections; a damaged one is logged and skipped.
    void load_connections(const nlohmann::json& stored);
    nlohmann::json to_json() const;

    // Merges a freshly received copy, which loses its connections. Those with known ids stay the same objects.
    // Withdrawn ones that are running are stopped and waited for.
    void update_from(Server& fresh, std::chrono::milliseconds wait_limit = std::chrono::seconds(30));

    // The account, for example owner<APIServer>(); null when it is gone.
    template <typename Owner = ServerOwner>
    std::shared_ptr<Owner> owner() const {
        return std::dynamic_pointer_cast<Owner>(owner_.lock());
    }

    ConnectionList connections() const;
    void add_connection(std::shared_ptr<Connection> connection);
    bool is_connected() const;
    // The address of the first Sirrow, else Xray, else OpenVPN connection, else of the last one.
    RemoteEndpoint primary_remote() const;

    std::string id() const;
    std::wstring name() const;
    std::wstring group_name() const;
    std::wstring display_group_name() const;  // "account: group" when the account has a name
    ServerStatus status() const;
    std::wstring status_description() const;
    int64_t timestamp() const;
    int64_t update_interval() const;  // seconds
    bool preferred() const;
    bool reachability_check() const;

    void set_id(std::string id);
    void set_name(std::wstring_view name);
    void set_group_name(std::wstring_view name);
    void set_status(ServerStatus status);
    void set_status_description(std::wstring_view description);
    void set_timestamp(int64_t timestamp);
    void set_update_interval(int64_t seconds);
    void set_preferred(bool preferred);
    void set_reachability_check(bool check);

    std::string last_connection_id() const;
    int64_t last_used() const;  // a FILETIME; 0 for never
    void set_last_connection_id(std::string id);
    void set_last_used(int64_t file_time);
    void touch_last_used();

    int32_t ping() const;          // milliseconds, or kUnknownPing
    int32_t failed_pings() const;  // in a row
    int64_t ping_time() const;     // 100 ns since 1970; 0 for never
    // Anything outside 0 to 900 is stored as unknown. Posts "PingUpdated".
    void set_ping(int32_t milliseconds);
    void record_ping_loss(int32_t loss_percent);
    // Counts as pinged now, quietly and without a result.
    void touch_ping_time();

private:
    // What the API server says about a server, beside its id and connections.
    struct Attributes {
        std::string name;
        std::string group_name;
        ServerStatus status = ServerStatus::Unknown;
        std::string status_description;
        int64_t timestamp = 0;
        int64_t update_interval = 0;
        bool preferred = false;
        bool reachability_check = true;
    };

    template <typename Value>
    Value read(const Value& field) const {
        return read_locked(attribute_mutex_, field);
    }

    template <typename Value>
    void write(Value& field, Value value) {
        write_locked(attribute_mutex_, field, std::move(value));
    }

    ConnectionList take_connections();
    // Returns the connections that were withdrawn.
    ConnectionList merge_connections(const ConnectionList& received);

    const std::weak_ptr<ServerOwner> owner_;

    mutable std::recursive_mutex attribute_mutex_;  // taken before list_mutex_
    std::string id_;
    Attributes attributes_;
    std::string last_connection_id_;
    int64_t last_used_ = 0;
    int32_t ping_ = kUnknownPing;
    int32_t failed_pings_ = 0;
    int64_t ping_time_ = 0;

    mutable std::recursive_mutex list_mutex_;
    ConnectionList connections_;
};
