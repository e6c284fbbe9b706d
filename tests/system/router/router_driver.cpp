// Calls the library's router operations, which no pipe command reaches: one JSON array in, one JSON answer out.
#include <iostream>
#include <nlohmann/json.hpp>

#include "helper/engines/engines.h"
#include "helper/service/library/database.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/operations.h"
#include "helper/service/library/router/router.h"

namespace {

using namespace lumrel;
using nlohmann::json;

json describe(const router_report& report) {
    return {{"state", report.state},
            {"flags", report.flags},
            {"name", report.name},
            {"bytes_in", report.bytes_in},
            {"log", report.log}};
}

json answer(const json& call) {
    const auto text = [&](size_t index) { return call.at(index).get<std::string>(); };
    if (text(0) == "tell") return describe(lumrel_tell_router(text(1), call[2], text(3), text(4)).value());
    if (text(0) == "tmp") return lumrel_set_tmp_dir(text(1), lumrel_open);
    if (text(0) == "add") return lumrel_add_config(text(1), call[2], lumrel_open) != nullptr;
    if (text(0) == "auth") return lumrel_set_auth(text(1), text(2), text(3));
    if (text(0) == "configure") return lumrel_config_router(text(1));
    if (text(0) == "revert") return lumrel_revert_router();
    return describe(lumrel_router_status(4096));
}

}  // namespace

int wmain(int, wchar_t**) {
    lumrel_set_engine_ops(all_engine_ops());
    lumrel_set_log_level(2);
    for (std::string line; std::getline(std::cin, line);) std::cout << answer(json::parse(line)).dump() << std::endl;
    return 0;
}
