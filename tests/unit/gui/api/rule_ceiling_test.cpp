// The ceiling of processor time behind a reply's count of matching work, shown on work that the count does not know:
// in this program a back-reference is charged no turns.
#include <string>
#include <string_view>

#include "gui/api/protocol/info_reply.h"
#include "gui/settings/model/regex_cost.h"
#include "gui/settings/model/thread_time.h"
#include "tests/unit/gui/api/api_fixture.h"

// Takes the place of the product's charge, which this program does not link.
uint64_t reference_turns(std::string_view, std::size_t, std::size_t) {
    return 0;
}

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class RuleCeiling : public ApiTest {};

// Without the turns, each turn of the repeat reads the rest of the value at a byte's charge: just under the reply's
// budget, and 13 s natively, 16 s under Wine.
TEST_F(RuleCeiling, EndsARuleWhoseWorkTheCountDoesNotKnow) {
    json document = info_json({server_json("s")});
    document["global_properties"] = {{"t",
                                      {{{"key", "turns"},
                                        {"value", std::string(65'535, 'a')},
                                        {"rule", {{"type", "regex"}, {"expression", "(?:(a)\\1{65535}|a)*"}}}}}}};
    const auto started = thread_processor_time();
    const InfoReply reply = parse_info_reply(document.dump(), {}, log).value();
    const auto spent = thread_processor_time() - started;

    EXPECT_TRUE(reply.error && reply.error->code == 48) << outcome(reply.error);
    EXPECT_TRUE(
        test::log_contains("Checking the rules of the reply took more than 8 s of processor time; it stopped at "
                           "property 'turns'"));
    EXPECT_GE(spent, kReplyRuleCheckCeiling);
    EXPECT_LT(spent, 10s);
}

}  // namespace
