#include "gui/api/http/url_request.h"

#include <cstdlib>

void URLRequest::set_method(std::string method) {
    if (method != "GET" && method != "POST" && method != "DELETE" && method != "PATCH") std::abort();
    method_ = std::move(method);
}
