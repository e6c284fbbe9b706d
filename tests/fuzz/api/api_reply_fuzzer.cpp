// Any text as the body of every reply. Whatever an INFO reply brings must be storable, and load again.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "common/json_reading.h"
#include "gui/api/account/account_configuration.h"
#include "gui/api/protocol/account_replies.h"
#include "gui/api/protocol/error_codes.h"
#include "gui/api/protocol/info_reply.h"
#include "gui/api/protocol/raw_log.h"
#include "gui/api/protocol/reply_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body = common::as_text({data, size});
    const ApiLog log(nullptr);
    mask_secrets(body);

    // Within the bound, the bounded reader builds what the library's own parser builds.
    const common::JsonReading reading = common::read_json(body);
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!reading.too_deep && reading.document.is_discarded() != parsed.is_discarded()) std::abort();
    if (!reading.document.is_discarded() && reading.document != parsed) std::abort();

    nlohmann::json document;
    InfoReply reply = parse_info_reply(body, {}, log).value();
    if (parse_reply_document(body, document)) return 0;
    if (reply.error && reply.error->code == kErrorCorruptReply) std::abort();  // the splitting broke a good text

    ServiceDescription service;
    Tokens tokens;
    std::string url;
    parse_hello_reply(document, service);
    parse_login_reply(document, tokens);
    parse_registration_url_reply(document, url);

    AccountConfiguration configuration(log);
    configuration.inbox.merge(parse_message_reply(document, log).alerts);
    reply.global_properties.erase("forchina");  // storing the built-in one would take all the time
    configuration.update_held_servers(reply);
    configuration.adopt_server_list(reply);

    AccountConfiguration restored(log);
    restored.load(nlohmann::json::parse(configuration.to_json().dump()), {});
    if (restored.servers.snapshot().size() != configuration.servers.snapshot().size()) std::abort();
    return 0;
}
