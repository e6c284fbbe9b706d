#include "gui/api/account/api_server_delegate.h"

#include <atomic>

namespace {

std::atomic<APIServerDelegate*> installed_delegate = nullptr;

}  // namespace

void set_api_server_delegate(APIServerDelegate* delegate) {
    installed_delegate = delegate;
}

APIServerDelegate* api_server_delegate() {
    return installed_delegate;
}
