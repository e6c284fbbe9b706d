#include "gui/settings/model/server.h"

#include <algorithm>

#include "gui/runtime/notification_center.h"
#include "gui/runtime/text.h"
#include "gui/runtime/time_text.h"

namespace {

constexpr int32_t kSlowestPing = 900;
constexpr int64_t kFileTimeOf1970 = 116'444'736'000'000'000;

const Connection& lead_connection(const ConnectionList& connections) {
    for (const ConnectionType type : {ConnectionType::Sirrow, ConnectionType::Xray, ConnectionType::OpenVPN}) {
        const auto found = std::ranges::find(connections, type, &Connection::type);
        if (found != connections.end()) return **found;
    }
    return *connections.back();
}

}  // namespace

ConnectionList Server::connections() const {
    const std::lock_guard lock(list_mutex_);
    return connections_;
}

void Server::add_connection(std::shared_ptr<Connection> connection) {
    const std::lock_guard lock(list_mutex_);
    connections_.push_back(std::move(connection));
}

bool Server::is_connected() const {
    return std::ranges::count(connections(), ConnectionState::Connected, &Connection::state) > 0;
}

RemoteEndpoint Server::primary_remote() const {
    const std::scoped_lock lock(attribute_mutex_, list_mutex_);
    if (connections_.empty()) return {};
    const Connection& lead = lead_connection(connections_);
    return remote_endpoint_of(lead.type(), lead.resolved_properties());
}

std::string Server::id() const {
    return read(id_);
}

std::wstring Server::name() const {
    return utf8_to_wstring(read(attributes_.name));
}

std::wstring Server::group_name() const {
    return utf8_to_wstring(read(attributes_.group_name));
}

std::wstring Server::display_group_name() const {
    const std::shared_ptr<ServerOwner> account = owner();
    const std::wstring account_name = account ? account->name() : L"";
    return account_name.empty() ? group_name() : account_name + L": " + group_name();
}

ServerStatus Server::status() const {
    return read(attributes_.status);
}

std::wstring Server::status_description() const {
    return utf8_to_wstring(read(attributes_.status_description));
}

int64_t Server::timestamp() const {
    return read(attributes_.timestamp);
}

int64_t Server::update_interval() const {
    return read(attributes_.update_interval);
}

bool Server::preferred() const {
    return read(attributes_.preferred);
}

bool Server::reachability_check() const {
    return read(attributes_.reachability_check);
}

void Server::set_id(std::string id) {
    write(id_, std::move(id));
}

void Server::set_name(std::wstring_view name) {
    write(attributes_.name, wstring_to_utf8(name));
}

void Server::set_group_name(std::wstring_view name) {
    write(attributes_.group_name, wstring_to_utf8(name));
}

void Server::set_status(ServerStatus status) {
    write(attributes_.status, status);
}

void Server::set_status_description(std::wstring_view description) {
    write(attributes_.status_description, wstring_to_utf8(description));
}

void Server::set_timestamp(int64_t timestamp) {
    write(attributes_.timestamp, timestamp);
}

void Server::set_update_interval(int64_t seconds) {
    write(attributes_.update_interval, seconds);
}

void Server::set_preferred(bool preferred) {
    write(attributes_.preferred, preferred);
}

void Server::set_reachability_check(bool check) {
    write(attributes_.reachability_check, check);
}

std::string Server::last_connection_id() const {
    return read(last_connection_id_);
}

int64_t Server::last_used() const {
    return read(last_used_);
}

void Server::set_last_connection_id(std::string id) {
    write(last_connection_id_, std::move(id));
}

void Server::set_last_used(int64_t file_time) {
    write(last_used_, file_time);
}

void Server::touch_last_used() {
    set_last_used(kFileTimeOf1970 + current_time_value());
}

int32_t Server::ping() const {
    return read(ping_);
}

int32_t Server::failed_pings() const {
    return read(failed_pings_);
}

int64_t Server::ping_time() const {
    return read(ping_time_);
}

void Server::set_ping(int32_t milliseconds) {
    {
        const std::lock_guard lock(attribute_mutex_);
        ping_ = milliseconds >= 0 && milliseconds <= kSlowestPing ? milliseconds : kUnknownPing;
        touch_ping_time();
    }
    post_notification(this, kPingUpdated);
}

void Server::record_ping_loss(int32_t loss_percent) {
    const std::lock_guard lock(attribute_mutex_);
    failed_pings_ = loss_percent < 100 ? 0 : failed_pings_ + 1;
}

void Server::touch_ping_time() {
    write(ping_time_, current_time_value());
}
