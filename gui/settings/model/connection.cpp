#include "gui/settings/model/connection.h"

#include <algorithm>
#include <unordered_map>

#include "gui/runtime/notification_center.h"
#include "gui/runtime/text.h"
#include "gui/settings/model/server.h"

namespace {

// What the API server said of a property, leaving out what was chosen here.
std::string property_identity_key(const Property& property) {
    if (property.type() == PropertyType::Blob) return "blob:" + property.blob();
    return "kv:" + std::to_string(property.key().size()) + ":" + property.key() + property.default_value();
}

bool same_in_any_order(const PropertyList& held, const PropertyList& received) {
    if (held.size() != received.size()) return false;
    std::unordered_map<std::string, int> unmatched(received.size());
    for (const auto& property : received) ++unmatched[property_identity_key(*property)];
    return std::ranges::all_of(
        held, [&](const auto& property) { return --unmatched[property_identity_key(*property)] >= 0; });
}

// The received properties with the manual ones of `held` in their old places.
PropertyList with_manual_properties(PropertyList received, const PropertyList& held) {
    const size_t received_count = received.size();
    for (size_t index = 0; index < held.size(); ++index) {
        if (!held[index]->manual_property()) continue;
        received.insert(index < received_count ? received.begin() + index : received.end(), held[index]);
    }
    return received;
}

}  // namespace

void Connection::update_from(const Connection& other) {
    const std::lock_guard lock(mutex_);
    family_cache_.reset();
    redirect_cache_.reset();
    if (other.id() != id_) return;

    attributes_ = other.read(other.attributes_);
    type_ = other.type();

    PropertyList received = other.properties();
    if (same_in_any_order(properties_, received)) return;
    properties_ = with_manual_properties(std::move(received), properties_);
    post_notification(this, kConnectionUpdated);
}

std::shared_ptr<Server> Connection::server() const {
    return read(server_).lock();
}

std::string Connection::id() const {
    return read(id_);
}

std::wstring Connection::display_name() const {
    const std::lock_guard lock(mutex_);
    return utf8_to_wstring(attributes_.name.empty() ? id_ : attributes_.name);
}

std::wstring Connection::qualified_id() const {
    // The server's lock comes before ours, so ours is not held while it is asked.
    const std::shared_ptr<Server> parent = server();
    const std::string server_id = parent ? parent->id() : "";
    return utf8_to_wstring(server_id + "." + id());
}

void Connection::set_server(const std::shared_ptr<Server>& server) {
    write(server_, std::weak_ptr(server));
}

void Connection::set_id(std::string id) {
    write(id_, std::move(id));
}

void Connection::set_name(std::wstring_view name) {
    write(attributes_.name, wstring_to_utf8(name));
}

void Connection::set_type(ConnectionType type) {
    const std::lock_guard lock(mutex_);
    type_ = type;
    attributes_.unknown_type_name.clear();
}

std::string Connection::auth_username() const {
    return read(attributes_.auth_username);
}

std::string Connection::auth_password() const {
    return read(attributes_.auth_password);
}

bool Connection::has_auth_credentials() const {
    const std::lock_guard lock(mutex_);
    return !attributes_.auth_username.empty() || !attributes_.auth_password.empty();
}

PropertyList Connection::properties() const {
    return read(properties_);
}

SecretList Connection::secrets() const {
    return read(attributes_.secrets);
}

void Connection::add_property(std::shared_ptr<Property> property) {
    const std::lock_guard lock(mutex_);
    properties_.push_back(std::move(property));
}

void Connection::add_secret(std::shared_ptr<Secret> secret) {
    const std::lock_guard lock(mutex_);
    attributes_.secrets.push_back(std::move(secret));
}

void Connection::set_auth_username(std::string username) {
    write(attributes_.auth_username, std::move(username));
}

void Connection::set_auth_password(std::string password) {
    write(attributes_.auth_password, std::move(password));
}

void Connection::set_auth_provided_by_api(bool provided) {
    write(attributes_.auth_provided_by_api, provided);
}

void Connection::set_timeout_events(int32_t events) {
    write(attributes_.timeout_events, events);
}

void Connection::set_timeout_seconds(double seconds) {
    write(attributes_.timeout_seconds, seconds);
}

void Connection::set_global_property_references(std::vector<std::string> names) {
    write(attributes_.global_property_references, std::move(names));
}

void Connection::set_global_secret_references(std::vector<std::string> names) {
    write(attributes_.global_secret_references, std::move(names));
}

bool Connection::is_active() const {
    using enum ConnectionState;
    const ConnectionState current = state();
    return current == Starting || current == Connecting || current == Connected;
}

bool Connection::is_idle() const {
    using enum ConnectionState;
    const ConnectionState current = state();
    return current == NotConnected || current == Failed || current == Cancelled;
}

bool Connection::is_suspended() const {
    return state() == ConnectionState::Suspended;
}

void Connection::set_state(ConnectionState state, bool notify) {
    {
        const std::lock_guard lock(mutex_);
        state_ = state;
        switch (state) {
            case ConnectionState::Connected:
                meter_.add_received(0);
                meter_.add_sent(0);
                break;
            case ConnectionState::NotConnected:
            case ConnectionState::Failed: meter_.reset(); break;
            case ConnectionState::Suspended: meter_.rebase(); break;
            default: break;
        }
    }
    if (notify) post_notification(this, kConnectionStateChanged);
}

void Connection::set_controller(std::shared_ptr<ConnectionRunner> controller) {
    write(controller_, std::move(controller));
}

std::vector<ListeningAddress> Connection::listening_addresses() const {
    const std::shared_ptr<ConnectionRunner> runner = controller();
    return runner ? runner->listening_addresses() : std::vector<ListeningAddress>();
}

std::wstring Connection::public_ipv4_address() const {
    return read(public_ipv4_address_);
}

std::wstring Connection::public_ipv6_address() const {
    return read(public_ipv6_address_);
}

void Connection::set_public_ipv4_address(std::wstring address) {
    write(public_ipv4_address_, std::move(address));
}

void Connection::set_public_ipv6_address(std::wstring address) {
    write(public_ipv6_address_, std::move(address));
}
