// Uploads the programs' crash dumps to the provider, and deletes those that it accepts.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/win32.h"
#include "gui/api/http/http_request_delegate.h"
#include "gui/runtime/dispatch_group.h"

// Must be held by a shared pointer. The send operations return at once and report nothing.
class CrashLogSender final : public HTTPRequestDelegate, public std::enable_shared_from_this<CrashLogSender> {
public:
    CrashLogSender();

    // Cancels the uploads and waits for them to end.
    ~CrashLogSender() override;

    // Only a dump written after `newer_than` is sent; zero admits any.
    void send_dumps(FILETIME newer_than);  // those of the GUI and of the helper service
    void send_gui_dump(FILETIME newer_than);
    void send_helper_dump(FILETIME newer_than);
    void send_drovel_dump();

    void request_did_succeed(const std::shared_ptr<HTTPRequest>& request, Bytes body, const URLRequest& url_request,
                             const HTTPResponse& response, const UserInfo& user_info) override;
    void request_did_fail(const std::shared_ptr<HTTPRequest>& request, const ErrorPtr& error,
                          const URLRequest& url_request, const UserInfo& user_info) override;

private:
    void open_dump_and_send(const std::wstring& folder, const std::wstring& name, FILETIME newer_than);
    void check_and_upload(const std::wstring& path, const std::wstring& name, FILETIME newer_than);
    void upload_dump(const std::wstring& path, const std::wstring& name, const std::string& dump);
    std::wstring take_request_path(const HTTPRequest* request);

    const std::shared_ptr<dispatch_queue> queue_;
    const std::shared_ptr<dispatch_group> group_;
    std::mutex mutex_;
    std::map<const HTTPRequest*, std::wstring> pending_uploads_;
};
