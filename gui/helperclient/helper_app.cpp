#include "gui/helperclient/helper_app.h"

#include "gui/runtime/dispatch_queue.h"

namespace {

std::atomic<HelperApp*> process_wide_helper = nullptr;

}  // namespace

std::shared_ptr<HelperApp> HelperApp::create(Hooks hooks) {
    return std::shared_ptr<HelperApp>(new HelperApp(std::move(hooks)));
}

HelperApp::HelperApp(Hooks hooks)
    : hooks_(std::move(hooks)), probe_queue_(make_dispatch_queue("com.zembric.helperprobe")) {}

HelperApp::~HelperApp() {
    cancel_probe_retry();
    watch_timer_.reset();
    watch_helper_log({});
    close_connection();
}

HelperApp* HelperApp::instance() {
    return process_wide_helper;
}

void HelperApp::set_instance(HelperApp* helper) {
    process_wide_helper = helper;
}
