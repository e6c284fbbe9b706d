#include "gui/trace/probes/http_probes.h"

#include "common/win32.h"

#include <curl/curl.h>

#include <system_error>

#include "common/owner.h"
#include "gui/trace/probes/clocks.h"

namespace trace {
namespace {

constexpr long kTimeoutMs = 5000;
constexpr double kIntervalMs = 1000;
constexpr DWORD kStopPollMs = 20;

using curl_handle = common::Pointer<CURL, curl_easy_cleanup>;

struct http_answer {
    double total_ms = 0;
    bool new_connection = false;
};

size_t discard_body(char*, size_t size, size_t count, void*) {
    return size * count;
}

int abort_when_stopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return *static_cast<const std::atomic<bool>*>(stop) ? 1 : 0;
}

curl_handle open_client(const std::string& proxy, const std::atomic<bool>& stop) {
    curl_handle client(curl_easy_init());
    if (!client) return client;
    curl_easy_setopt(client.get(), CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(client.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(client.get(), CURLOPT_TIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(client.get(), CURLOPT_CONNECTTIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(client.get(), CURLOPT_WRITEFUNCTION, discard_body);
    curl_easy_setopt(client.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(client.get(), CURLOPT_XFERINFOFUNCTION, abort_when_stopped);
    curl_easy_setopt(client.get(), CURLOPT_XFERINFODATA, &stop);
    return client;
}

std::optional<http_answer> get(CURL* client, const std::string& url) {
    curl_easy_setopt(client, CURLOPT_URL, url.c_str());
    if (curl_easy_perform(client) != CURLE_OK) return std::nullopt;
    long status = 0;
    long connects = 0;
    double seconds = 0;
    curl_easy_getinfo(client, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(client, CURLINFO_NUM_CONNECTS, &connects);
    curl_easy_getinfo(client, CURLINFO_TOTAL_TIME, &seconds);
    if (status == 0) return std::nullopt;
    return http_answer{seconds * 1000, connects > 0};
}

void count(probe_stats& tally, const std::optional<http_answer>& answer) {
    if (answer) {
        tally.count_reply(answer->total_ms);
        if (answer->new_connection) tally.last += "+";
    } else {
        tally.count_loss();
    }
    tally.updated_at = now_seconds();
}

}  // namespace

std::string http_probe(const std::string& url_base, const std::string& proxy, const std::atomic<bool>& stop) {
    const curl_handle client = open_client(proxy, stop);
    if (!client) return kNoAnswer;
    curl_easy_setopt(client.get(), CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(client.get(), CURLOPT_FORBID_REUSE, 1L);
    const auto answer = get(client.get(), url_base + "/");
    return answer ? round_ms_text(answer->total_ms) : kNoAnswer;
}

void http_probe_loop::start(const std::string& url_base, const std::string& proxy) {
    stop();
    stopping_ = false;
    {
        const std::lock_guard lock(mutex_);
        tally_ = {.updated_at = now_seconds()};
    }
    running_ = true;
    try {
        thread_ = std::thread([this, url_base, proxy] { run(url_base, proxy); });
    } catch (const std::system_error&) {
        running_ = false;
    }
}

void http_probe_loop::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

std::optional<probe_stats> http_probe_loop::stats() const {
    const std::lock_guard lock(mutex_);
    return running_ ? std::optional(tally_) : std::nullopt;
}

void http_probe_loop::run(const std::string& url_base, const std::string& proxy) {
    const curl_handle client = open_client(proxy, stopping_);
    if (!client) {
        running_ = false;
        return;
    }
    for (uint64_t counter = 1; !stopping_; ++counter) {
        const double started_ms = clock_ms();
        const auto answer = get(client.get(), url_base + "/?n=" + std::to_string(counter));
        if (stopping_) return;
        {
            const std::lock_guard lock(mutex_);
            count(tally_, answer);
        }
        while (!stopping_ && clock_ms() - started_ms < kIntervalMs) Sleep(kStopPollMs);
    }
}

}  // namespace trace
