#include "gui/api/crash_log_sender.h"

#include "common/base64.h"
#include "common/file.h"
#include "common/handle.h"
#include "common/provider.h"
#include "common/utf.h"
#include "gui/api/http/http_request.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/hash.h"
#include "gui/runtime/product.h"

namespace {

constexpr int kAccepted = 200;
constexpr char kBoundary[] = "---------------------------14737809831466499882746641449";

bool was_written_after(HANDLE file, const FILETIME& limit) {
    FILETIME written;
    if (!GetFileTime(file, nullptr, nullptr, &written)) return false;
    const bool has_limit = limit.dwLowDateTime != 0 || limit.dwHighDateTime != 0;
    return !has_limit || CompareFileTime(&limit, &written) < 0;
}

URL upload_url(const std::string& dump) {
    const std::string check_value = hash_string(provider::kCrashReportConstant + dump, HashAlgorithm::sha256);
    const std::string version = get_product_name_and_version().value_or(ProductInfo{}).version;
    return URL(std::string("https://") + provider::kCrashReportHost + "/ccr.php?hash=" + check_value +
               "&version=" + version + "&is_binary=yes");
}

// The receiver expects base64, although the part's type and the query both say binary.
Bytes build_multipart_body(const std::string& dump, const std::string& file_name) {
    const std::string delimiter = std::string("\r\n--") + kBoundary;
    const std::string head = delimiter + "\r\nContent-Disposition: form-data; name=\"crashlog\"; filename=\"" +
                             file_name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string content = common::base64_encode(common::as_bytes(dump));
    const std::string tail = delimiter + "--\r\n";

    Bytes body;
    body.reserve(head.size() + content.size() + tail.size());
    for (const std::string* part : {&head, &content, &tail}) body.insert(body.end(), part->begin(), part->end());
    return body;
}

}  // namespace

CrashLogSender::CrashLogSender()
    : queue_(make_dispatch_queue("com.zembric.crashlogsender")), group_(make_dispatch_group()) {}

CrashLogSender::~CrashLogSender() {
    HTTPRequest::cancel_requests_of_delegate(this);
    group_->wait();
}

void CrashLogSender::send_dumps(FILETIME newer_than) {
    send_gui_dump(newer_than);
    send_helper_dump(newer_than);
}

void CrashLogSender::send_gui_dump(FILETIME newer_than) {
    open_dump_and_send(get_logs_folder(), L"com.zembric.lumrel.dmp", newer_than);
}

void CrashLogSender::send_helper_dump(FILETIME newer_than) {
    open_dump_and_send(path_in(get_config_folder(), L".."), L"com.zembric.lumrelhelper.crash.dmp", newer_than);
}

void CrashLogSender::send_drovel_dump() {
    open_dump_and_send(get_config_folder(), L"com.zembric.drovel.dmp", FILETIME{});
}

void CrashLogSender::open_dump_and_send(const std::wstring& folder, const std::wstring& name, FILETIME newer_than) {
    dispatch_async(*queue_, [weak = weak_from_this(), path = path_in(folder, name), name, newer_than] {
        auto self = weak.lock();
        if (!self) return;
        self->check_and_upload(path, name, newer_than);
        // The destructor waits for this queue, so the last reference must not end here.
        dispatch_async(get_global_queue(), [last_reference = std::move(self)] {});
    });
}

void CrashLogSender::check_and_upload(const std::wstring& path, const std::wstring& name, FILETIME newer_than) {
    // Sharing only reads, the open fails for a dump that is still being written.
    const common::Handle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file || !was_written_after(file.get(), newer_than)) return;
    const std::optional<std::string> dump = common::read_all(file.get());
    if (dump && !dump->empty()) upload_dump(path, name, *dump);
}

void CrashLogSender::upload_dump(const std::wstring& path, const std::wstring& name, const std::string& dump) {
    URLRequest upload(upload_url(dump));
    upload.set_method("POST");
    upload.set_header("Content-Type", std::string("multipart/form-data; boundary=") + kBoundary);
    upload.set_body(build_multipart_body(dump, common::to_utf8(name)));

    const auto request = HTTPRequest::create(std::move(upload), {}, shared_from_this(), {}, queue_,
                                             /*upstream_proxy_every_attempt=*/false, /*follow_redirects=*/true);
    {
        const std::lock_guard lock(mutex_);
        pending_uploads_[request.get()] = path;
    }
    request->start(group_);
}

void CrashLogSender::request_did_succeed(const std::shared_ptr<HTTPRequest>& request, Bytes, const URLRequest&,
                                         const HTTPResponse& response, const UserInfo&) {
    const std::wstring path = take_request_path(request.get());
    if (response.status == kAccepted && !path.empty()) delete_file(path);
}

void CrashLogSender::request_did_fail(const std::shared_ptr<HTTPRequest>& request, const ErrorPtr&, const URLRequest&,
                                      const UserInfo&) {
    take_request_path(request.get());
}

std::wstring CrashLogSender::take_request_path(const HTTPRequest* request) {
    const std::lock_guard lock(mutex_);
    const auto entry = pending_uploads_.extract(request);
    return entry ? entry.mapped() : L"";
}
