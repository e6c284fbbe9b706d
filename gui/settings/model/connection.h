// One way of reaching a server: an engine, its configuration and files, and how it is doing right now.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gui/runtime/locked_field.h"
#include "gui/runtime/transfer_rate_meter.h"
#include "gui/settings/model/address_families.h"
#include "gui/settings/model/connection_control.h"
#include "gui/settings/model/connection_type.h"
#include "gui/settings/model/property.h"
#include "gui/settings/model/secret.h"

class Server;

// How a configuration asks for the system proxy to be set. Several fixed proxies count as None.
enum class ProxyDirective { None = 0, Single = 1, Pac = 2 };

// Safe to use from any thread. Locks are taken in the order: server, connection, the account's global lists.
class Connection {
public:
    explicit Connection(const std::shared_ptr<Server>& server) : server_(server) {}

    // Throws std::invalid_argument.
    static std::shared_ptr<Connection> from_stored_json(const nlohmann::json& stored,
                                                        const std::shared_ptr<Server>& server);
    nlohmann::json to_json() const;

    // Takes over a freshly received copy with the same id; state, controller and byte totals stay.
    // Posts "ConnectionUpdated" when the properties differ.
    void update_from(const Connection& other);

    // Identity
    std::shared_ptr<Server> server() const;  // null when it is gone
    std::string id() const;
    std::wstring display_name() const;  // the id when it has no name
    std::wstring qualified_id() const;  // "server.connection"
    ConnectionType type() const { return type_; }
    void set_server(const std::shared_ptr<Server>& server);
    void set_id(std::string id);
    void set_name(std::wstring_view name);
    void set_type(ConnectionType type);

    // Configuration
    std::string auth_username() const;
    std::string auth_password() const;
    bool has_auth_credentials() const;
    PropertyList properties() const;  // its own, without the account's global lists
    SecretList secrets() const;
    void add_property(std::shared_ptr<Property> property);
    void add_secret(std::shared_ptr<Secret> secret);
    void set_auth_username(std::string username);
    void set_auth_password(std::string password);
    void set_auth_provided_by_api(bool provided);
    void set_timeout_events(int32_t events);
    void set_timeout_seconds(double seconds);
    void set_global_property_references(std::vector<std::string> names);
    void set_global_secret_references(std::vector<std::string> names);

    // The configuration in effect: the account's lists that it names, then its own. Empty once the server is gone.
    PropertyList resolved_properties() const;
    SecretList resolved_secrets() const;
    bool has_redirect_directive() const;  // remembered until update_from
    ProxyDirective has_proxy_directive() const;
    bool needs_auth_user_pass() const;
    AddressFamilies address_families() const;  // remembered until update_from
    bool is_ipv4_only() const;
    bool is_ipv6_only() const;
    bool supports_ipv4() const;
    bool supports_ipv6() const;

    // State
    ConnectionState state() const { return state_; }
    bool is_active() const;  // Starting, Connecting or Connected
    bool is_idle() const;    // NotConnected, Failed or Cancelled
    bool is_suspended() const;
    // With `notify` it posts "ConnectionStateChanged", even when the state stays the same.
    void set_state(ConnectionState state, bool notify);

    // The controller of the current or last dispatch, for example controller<ConnectionController>(); may be null.
    template <typename Controller = ConnectionRunner>
    std::shared_ptr<Controller> controller() const {
        const std::lock_guard lock(mutex_);
        return std::dynamic_pointer_cast<Controller>(controller_);
    }
    void set_controller(std::shared_ptr<ConnectionRunner> controller);
    std::vector<ListeningAddress> listening_addresses() const;

    // The addresses under which the internet sees the tunnel; empty until the controller has found them.
    std::wstring public_ipv4_address() const;
    std::wstring public_ipv6_address() const;
    void set_public_ipv4_address(std::wstring address);
    void set_public_ipv6_address(std::wstring address);

    uint64_t bytes_received() const { return meter_.bytes_received(); }
    uint64_t bytes_sent() const { return meter_.bytes_sent(); }
    // `count` is the engine's running total.
    void add_bytes_received(uint64_t count) { meter_.add_received(count); }
    void add_bytes_sent(uint64_t count) { meter_.add_sent(count); }

private:
    // What the API server says about a connection, beside its id, type and properties.
    struct Attributes {
        std::string name;
        std::string unknown_type_name;  // written back, so that a newer program still understands it
        SecretList secrets;
        std::string auth_username;
        std::string auth_password;
        bool auth_provided_by_api = false;
        int32_t timeout_events = -1;
        double timeout_seconds = -1.0;
        std::vector<std::string> global_property_references;
        std::vector<std::string> global_secret_references;
    };

    template <typename Value>
    Value read(const Value& field) const {
        return read_locked(mutex_, field);
    }

    template <typename Value>
    void write(Value& field, Value value) {
        write_locked(mutex_, field, std::move(value));
    }

    void load_type(const nlohmann::json& stored);
    void load_secret(const nlohmann::json& stored);
    void load_property(const nlohmann::json& stored);

    mutable std::recursive_mutex mutex_;
    std::weak_ptr<Server> server_;
    std::string id_;
    std::string last_proxy_id_;
    Attributes attributes_;
    PropertyList properties_;
    mutable std::optional<AddressFamilies> family_cache_;
    mutable std::optional<bool> redirect_cache_;
    std::shared_ptr<ConnectionRunner> controller_;
    std::wstring public_ipv4_address_;
    std::wstring public_ipv6_address_;

    TransferRateMeter meter_;
    std::atomic<ConnectionState> state_ = ConnectionState::NotConnected;
    std::atomic<ConnectionType> type_ = ConnectionType::Unknown;
};

using ConnectionList = std::vector<std::shared_ptr<Connection>>;
