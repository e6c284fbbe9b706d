#include "helper/engines/network/dns_change.h"

#include <algorithm>

#include "common/text.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

// A line for each adapter: its GUID, then its servers.
std::string text_of(std::span<const dns_setting> settings) {
    std::string text;
    for (const dns_setting& setting : settings)
        text += setting.adapter + " " + common::join(setting.servers, " ") + "\n";
    return text;
}

std::vector<dns_setting> settings_of(std::string_view text) {
    std::vector<dns_setting> settings;
    for (const std::string_view line : common::split(text, '\n')) {
        const auto words = common::words(line);
        if (!words.empty()) settings.push_back({std::string(words.front()), {words.begin() + 1, words.end()}});
    }
    return settings;
}

bool write_logged(dns_adapters& adapters, const dns_setting& setting) {
    if (adapters.write(setting)) return true;
    lumrel_log(kOrdinary, "Failed to set the DNS servers of adapter %s", setting.adapter.c_str());
    return false;
}

}  // namespace

int change_dns(dns_adapters& adapters, dns_record& record, std::span<const std::string> servers) {
    // An adapter that is still on record keeps that entry: what it has now is ours, not the user's.
    std::vector<dns_setting> saved = settings_of(record.load());
    int changed = 0;
    for (const dns_setting& current : adapters.read()) {
        const bool is_new = std::ranges::find(saved, current.adapter, &dns_setting::adapter) == saved.end();
        if (is_new) saved.push_back(current);
        if (!record.store(text_of(saved))) break;
        if (write_logged(adapters, {current.adapter, {servers.begin(), servers.end()}})) {
            ++changed;
        } else if (is_new) {
            saved.pop_back();
            record.store(text_of(saved));
        }
    }
    return changed;
}

void restore_dns(dns_adapters& adapters, dns_record& record) {
    std::vector<dns_setting> saved = settings_of(record.load());
    if (saved.empty()) return;
    std::erase_if(saved, [&adapters](const dns_setting& setting) { return write_logged(adapters, setting); });
    record.store(text_of(saved));
}

int remove_dns_server(dns_adapters& adapters, std::string_view server) {
    int changed = 0;
    for (dns_setting& setting : adapters.read()) {
        if (std::erase(setting.servers, server) > 0 && write_logged(adapters, setting)) ++changed;
    }
    return changed;
}

}  // namespace lumrel
