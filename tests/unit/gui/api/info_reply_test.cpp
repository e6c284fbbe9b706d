#include "gui/api/protocol/info_reply.h"

#include <algorithm>

#include "common/ip_address.h"
#include "common/json_reading.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "gui/runtime/product.h"
#include "tests/unit/gui/api/api_fixture.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class Info : public ApiTest {
protected:
    InfoReply read(const json& document) { return parse_info_reply(document.dump(), {}, log).value(); }

    // A reply with the servers "s" and "other", changed below `root`.
    InfoReply read_changed(const std::string& root, const Change& change) {
        const std::string pointer = root + change.pointer;
        return read(changed(info_json({server_json("s"), server_json("other")}), {pointer.c_str(), change.value}));
    }

    std::shared_ptr<Server> server_with(const Change& change) { return read_changed("/info/0", change).servers.at(0); }

    std::shared_ptr<Connection> connection_with(const Change& change) {
        return read_changed("/info/0/connections/0", change).servers.at(0)->connections().at(0);
    }

    // Each fault must cost the server "s" and no more.
    void expect_faults(const std::string& root, const std::string& place, std::initializer_list<Fault> faults) {
        for (const auto& [change, expected] : faults) {
            const InfoReply reply = read_changed(root, change);
            EXPECT_EQ(outcome(reply.error), expected + place);
            EXPECT_EQ(reply.servers.size(), 1u) << expected;
        }
    }
};

std::string text_of_length(size_t length) {
    return '"' + std::string(length, 'x') + '"';
}

TEST_F(Info, AFaultOfTheWholeReplyBringsNothing) {
    const Fault faults[] = {
        {{"/action", nullptr}, "2: expected action to be set to 'info' [INFO]"},
        {{"/info", "{}"}, "2000: expected info to be an array [INFO]"},
        {{"/global_properties", R"({"a": [], "t": 1})"},
         "24: expected an array of property dictionaries [global connection template t] [INFO]"},
        {{"/global_properties", R"({"t": [1]})"},
         "24: expected array of property dictionaries [global connection template t] [INFO]"},
        {{"/global_properties", R"({"t": [{}]})"},
         "26: Expected property key to be set[global connection template t] [INFO]"},
        {{"/global_secrets", R"({"a": [], "k": [1]})"},
         "16: Expected array of secret dictionaries [global secret k] [INFO]"},
        {{"/global_secrets", R"({"k": [{"filename": "f", "data": "A"}]})"},
         "23: Base64 decoding of global secret ffailed [global secret k] [INFO]"},
        {{"/global_secrets", R"({"k": [{"filename": "con.txt", "data": "AAAA"}]})"},
         "23: Expected global secret to have filename (without path) and data strings [global secret k] [INFO]"},
    };
    for (const auto& [change, expected] : faults) {
        const InfoReply reply = read_changed("", change);
        EXPECT_EQ(outcome(reply.error), expected);
        EXPECT_TRUE(reply.servers.empty() && reply.global_properties.empty() && reply.global_secrets.empty());
    }
}

TEST_F(Info, TheServersAreFoundInAnySpellingAndOnlyInValidJson) {
    json awkward = server_json("s");
    awkward["name"] = R"(],{"info":[\)";
    const std::pair<const char*, const char*> members[] = {
        {R"("x": {"info": [1]}, "y": "info", "z": [1], "info" : [ S , S ], "w": [1])", "2 servers"},
        {R"("\u0069nfo": [S])", "1 servers"},
        {R"("info": [ ])", "0 servers"},
        {R"("info": [S,])", "48"},
        {R"("info": [S S])", "48"},
        {R"("info": [S, {"a": 1]])", "48"},
        {R"("info": [S})", "48"},
        {R"("info": [S, ")", "48"},
    };
    for (const auto& [text, expected] : members) {
        const std::string body =
            R"({"protoversion": "2017.07", "action": "info", )" + common::replace_all(text, "S", awkward.dump()) + "}";
        const InfoReply reply = parse_info_reply(body, {}, log).value();
        const std::string servers = std::to_string(reply.servers.size()) + " servers";
        EXPECT_EQ(reply.error && reply.servers.empty() ? std::to_string(reply.error->code) : servers, expected) << text;
    }
}

// `levels` arrays, one inside the other.
std::string nested(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST_F(Info, NestingPastTheBoundIsCorruptDataInAServerAsInTheRestOfTheReply) {
    constexpr int kBound = common::kDeepestJson;
    const std::string server = server_json("s").dump();
    const auto with_member = [&](const std::string& value) {
        return server.substr(0, server.size() - 1) + R"(, "x": )" + value + "}";
    };
    const std::pair<std::string, const char*> members[] = {
        {R"("info": [)" + with_member(nested(kBound - 1)) + "]", "1 servers"},  // each server is read on its own
        {R"("info": [)" + with_member(nested(kBound)) + "]", "48"},
        {R"("x": )" + nested(kBound - 1) + R"(, "info": [)" + server + "]", "1 servers"},
        {R"("x": )" + nested(kBound) + R"(, "info": [)" + server + "]", "48"},
        {R"("\u0069nfo": [)" + with_member(nested(kBound - 3)) + "]", "1 servers"},  // read with the reply around it
        {R"("\u0069nfo": [)" + with_member(nested(kBound - 2)) + "]", "48"},
    };
    for (const auto& [text, expected] : members) {
        const std::string body = R"({"protoversion": "2017.07", "action": "info", )" + text + "}";
        const InfoReply reply = parse_info_reply(body, {}, log).value();
        const std::string servers = std::to_string(reply.servers.size()) + " servers";
        EXPECT_EQ(reply.error && reply.servers.empty() ? std::to_string(reply.error->code) : servers, expected) << text;
        if (reply.error) {
            EXPECT_TRUE(
                reply.error->text.starts_with("API server returned corrupt data (could not be parsed as json): '"))
                << reply.error->text;
        }
    }
}

TEST_F(Info, EachFaultOfAServerHasItsError) {
    const std::string long_text = text_of_length(31);
    const std::string long_language = R"([{"description": "", "lang": )" + long_text + "}]";
    const std::string same_connection = server_json("s")["connections"][0].dump();
    expect_faults("/info/0", "",
                  {{{"", "1"}, "3002: expected info array to be an array of dictionaries"},
                   {{"/id", "1"}, "3: Server ID is invalid"},
                   {{"/id", long_text.c_str()}, "3: Server id '" + std::string(31, 'x') + "'[31]"}});
    expect_faults("/info/0", " [server id s]",
                  {{{"/name", nullptr}, "4: Expected non-empty server name"},
                   {{"/status", "1"}, "6: Expected status dictionary"},
                   {{"/status/state", nullptr}, "6: Expected status value"},
                   {{"/status/state", R"("Online")"},
                    "6: Expected status state value of 'online', 'offline', or 'problematic'. I got 'Online'"},
                   {{"/timestamp", "1.5"}, "8: Expected timestamp number (seconds since Unix Epoch)"},
                   {{"/update", nullptr}, "9: Expected update number"},
                   {{"/descriptions", "[1, {}]"}, "10: Expected a description"},
                   {{"/descriptions", long_language.c_str()}, "11: Expected a description language string"},
                   {{"/descriptions", "{}"}, "12: Expected a description array"},
                   {{"/connections", nullptr}, "15: Expected connection configuration"},
                   {{"/connections/1", "1"}, "16: Expected connection object"},
                   {{"/connections/1", same_connection.c_str()},
                    "17: Can't add connection UDP(id c), id already exists (duplicate)"},
                   {{"/connections/0/id", nullptr}, "18: Invalid connection ID ''"}});
}

TEST_F(Info, EachFaultOfAConnectionHasItsError) {
    const char* bad_timeout = "49: Expected timeout with events and seconds in the range [0, 10000]";
    expect_faults(
        "/info/0/connections/0", " [connection id c] [server id s]",
        {{{"/name", R"("")"}, "19: Expected non-empty connection name"},
         {{"/type", R"("OpenVPN")"}, "20: Invalid connection type 'OpenVPN'"},
         {{"/type", nullptr}, "20: Invalid connection type '[not set]'"},
         {{"/type", "2"}, "20: Invalid connection type '[not a string]'"},
         {{"/obfsproxy", "null"}, "44: Obfuscation proxy support is defunct as of August 2026"},
         {{"/authentication", R"({"user": ""})"}, "45: Expected authentication with a username and/or password"},
         {{"/timeout", R"({"events": 1})"}, bad_timeout},
         {{"/timeout", R"({"events": "10001", "seconds": 1})"}, bad_timeout},
         {{"/config", "[]"}, "21: Expected connection configuration"},
         {{"/global_secrets", R"(["k"])"}, "51: Expected string reference to global secret"},
         {{"/global_properties", R"(["forchina", 1])"}, "50: Expected string reference to global property"},
         {{"/config/secrets", "{}"}, "22: Expected connection secrets to be an array"},
         {{"/config/secrets", R"([{"filename": "f", "data": ""}])"}, "23: Base64 decoding of secret f failed"},
         {{"/config/secrets", R"([{"filename": "..\\f", "data": "AAAA"}])"},
          "23: Expected secret to have filename (without path) and data strings"},
         {{"/config/properties", nullptr}, "24: Expected connection to have properties"},
         {{"/config/properties/0", "1"}, "25: Expected property to be an object with key and value keys"}});
}

TEST_F(Info, EachFaultOfAPropertyHasItsError) {
    const std::string long_regex = R"({"type": "regex", "expression": )" + text_of_length(256) + "}";
    const std::string long_item = R"({"type": "set", "set": [)" + text_of_length(256) + "]}";
    const std::string quoted = "'" + std::string(256, 'x') + "'[256]";
    const char* conflict = "29: Received invalid option rule; conflicts with default value";
    expect_faults("/info/0/connections/0/config/properties/0", " [connection id c] [server id s]",
                  {{{"/value", "true"}, "27: Expected property value to be set"},
                   {{"/hidden", "false"}, "28: Expected property hidden value to be a string"},
                   {{"/rule", R"({"type": "range", "from": 5, "to": 5})"}, conflict},
                   {{"/rule", R"({"type": "regex", "expression": "("})"}, conflict},
                   {{"/rule", "{}"}, "30: Expected rule type"},
                   {{"/rule", R"({"type": "Set"})"}, "30: Invalid rule type 'Set'"},
                   {{"/rule", R"({"type": "range", "from": 1.0})"}, "31: Range rule needs a 'from' value"},
                   {{"/rule", R"({"type": "range", "from": 1})"}, "33: Range rule needs a 'to' value"},
                   {{"/rule", R"({"type": "range", "from": 18446744073709551615, "to": 1})"},
                    "32: From value for range rule is out of bounds"},
                   {{"/rule", R"({"type": "range", "from": 1, "to": 2147483648})"},
                    "32: To value for range rule is out of bounds"},
                   {{"/rule", R"({"type": "range", "from": 2, "to": 1})"},
                    "35: From value is larger than to value in range rule"},
                   {{"/rule", R"({"type": "regex"})"}, "36: Regex rule needs an expression"},
                   {{"/rule", long_regex.c_str()}, "37: Expression length is too long " + quoted},
                   {{"/rule", R"({"type": "set"})"}, "38: Set rule needs an array of strings or numbers"},
                   {{"/rule", R"({"type": "set", "set": [null]})"}, "39: Set rule items must be strings or numbers"},
                   {{"/rule", long_item.c_str()}, "40: Set value is too long: " + quoted}});
}

TEST_F(Info, ABadConnectionCostsOnlyItselfAndTheLastErrorStands) {
    json document = info_json({1, server_json("s")});
    document["info"][1]["connections"].push_back(json::object());
    const InfoReply reply = read(document);
    EXPECT_EQ(outcome(reply.error), "18: Invalid connection ID '' [server id s]");
    EXPECT_EQ(reply.servers.at(0)->connections().size(), 1u);

    const InfoReply empty = read_changed("/info/0", {"/connections", "[]"});
    EXPECT_TRUE(empty.servers.size() == 1 && !empty.error);
}

TEST_F(Info, OddValuesOfAServerAreMendedOrIgnored) {
    const std::pair<const char*, int64_t> intervals[] = {{R"(" +7200")", 7200}, {"60", 1800}, {"0", 0}, {"-5", 0},
                                                         {R"("60 s")", 0},      {"2000.5", 0}};
    for (const auto& [text, seconds] : intervals) EXPECT_EQ(server_with({"/update", text})->update_interval(), seconds);
    EXPECT_EQ(shortest_update_interval(read_changed("/info/0", {"/update", "0"}).servers), 3600s);
    EXPECT_EQ(shortest_update_interval(read_changed("/info/1", {"/update", "2000"}).servers), 2000s);

    EXPECT_EQ(server_with({"/name", text_of_length(51).c_str()})->name(), std::wstring(50, L'x'));
    EXPECT_EQ(server_with({"/group", text_of_length(21).c_str()})->group_name(), std::wstring(20, L'x'));
    EXPECT_FALSE(server_with({"/reachability_check", R"("no")"})->reachability_check());

    json offline = server_json("s");
    offline["preferred"] = "yes";
    EXPECT_TRUE(read(info_json({offline})).servers.at(0)->preferred());
    offline["status"]["state"] = "offline";
    EXPECT_FALSE(read(info_json({offline})).servers.at(0)->preferred());

    EXPECT_EQ(read_changed("", {"/reachability", "[1, 2, 3]"}).reachability_thresholds, (std::vector{1, 2, 3}));
    for (const char* bad : {"[1, 2]", "[10, 10, 20]", "[1, 2, 3.5]"}) {
        const InfoReply reply = read_changed("", {"/reachability", bad});
        EXPECT_TRUE(reply.reachability_thresholds.empty() && !reply.error) << bad;
    }
}

TEST_F(Info, PropertiesAndSecretsArriveAsText) {
    const auto connection = connection_with({"/config", R"({
        "secrets": [{"filename": "ca.crt", "data": "aGVsbG8="}],
        "properties": [{"key": "a", "value": 2.0, "rule": {"type": "set", "set": ["", 2]}},
                       {"key": "b", "value": 0.1, "hidden": "false"},
                       {"key": "c", "value": 18446744073709551615},
                       {"blob": "text", "key": "unread", "hidden": "no"}]})"});
    std::string found;
    for (const auto& property : connection->properties()) {
        found += property->key() + "=" + property->value() + property->blob() + (property->hidden() ? " " : "!");
    }
    EXPECT_EQ(found, "a=2 b=0.1 c=18446744073709551615 =text!");
    EXPECT_EQ(common::as_text(connection->secrets().at(0)->data), "hello");
}

TEST_F(Info, NoPropertyCanSwitchTunModeOn) {
    const char* properties = R"([
        {"key": ";lumrel", "value": "settunproxy"},
        {"key": ";lumrel settunproxy", "value": ""},
        {"key": " #lumrel", "value": "\tsettunproxy yes"},
        {"key": "port", "value": "1\n;lumrel settunproxy"},
        {"blob": "a\r\n;lumrel settunproxy\r\nb"},
        {"key": ";lumrel", "value": "setproxy"}])";
    EXPECT_EQ(connection_with({"/config/properties", properties})->properties().size(), 1u);
    EXPECT_TRUE(test::log_contains("Skipping settunproxy for s.c"));
    EXPECT_EQ(read_changed("", {"/global_properties/t", properties}).global_properties.at("t").size(), 1u);
}

TEST_F(Info, TheBuiltInTemplateFillsInUnlessReplaced) {
    const PropertyList built_in = read(info_json({})).global_properties.at("forchina");
    const auto lists = [&](const char* text) {
        const auto address = common::IpAddress::parse(text).value();
        return std::ranges::any_of(built_in, [&](const auto& property) {
            const auto parts = common::split(property->value(), '/');
            const auto network = common::IpAddress::parse(parts[0]);
            return network && property->key() == "blist" && address.is_in(*network, std::stoi(std::string(parts[1])));
        });
    };
    EXPECT_TRUE(lists("114.114.114.114"));
    EXPECT_FALSE(lists("8.8.8.8"));

    EXPECT_EQ(read_changed("", {"/global_properties/x", "[]"}).global_properties.at("forchina"), built_in);
    EXPECT_TRUE(read_changed("", {"/global_properties/forchina", "[]"}).global_properties.at("forchina").empty());
    EXPECT_TRUE(read_changed("", {"/global_properties", "[]"}).global_properties.empty());
}

// `count` zeros, separated by commas.
std::string zeros(size_t count) {
    std::string text;
    text.reserve(2 * count);
    for (size_t done = 0; done < count; ++done) text.append(done ? ",0" : "0");
    return text;
}

constexpr size_t kBound = common::kMostJsonValues;
constexpr size_t kEnvelope = 4;  // the reply, its protoversion, its action and its array of servers

// Each member list, read as the rest of a reply's object, is refused as corrupt or read with no server. A test of its
// own for each part of the reply the values lie in, as reading a document at the bound takes long under the
// sanitizers, whose run is split by tests.
void expect_bound(const ApiLog& log, std::initializer_list<std::pair<std::string, bool>> members) {
    for (const auto& [text, corrupt] : members) {
        SCOPED_TRACE(text.substr(0, 40) + " ... " + std::to_string(text.size()));
        const std::string body = R"({"protoversion": "2017.07", "action": "info", )" + text + "}";
        const InfoReply reply = parse_info_reply(body, {}, log).value();
        EXPECT_EQ(reply.error && reply.error->code == 48, corrupt) << outcome(reply.error);
        EXPECT_TRUE(reply.servers.empty());
    }
}

TEST_F(Info, TheFrameAloneHasTheBoundOnTheValuesOfADocument) {
    expect_bound(log, {{R"("x": [)" + zeros(kBound - kEnvelope - 1) + R"(], "info": [])", false},
                       {R"("x": [)" + zeros(kBound - kEnvelope) + R"(], "info": [])", true}});
}

TEST_F(Info, AServerAloneHasTheBoundOnTheValuesOfADocument) {
    expect_bound(log, {{R"("info": [[)" + zeros(kBound - kEnvelope - 1) + "]]", false},
                       {R"("info": [[)" + zeros(kBound - kEnvelope) + "]]", true}});
}

TEST_F(Info, TheFrameAndTheServersShareTheBoundOnTheValuesOfADocument) {
    expect_bound(log,
                 {{R"("x": [)" + zeros(1000) + R"(], "info": [1, [)" + zeros(kBound - kEnvelope - 1003) + "]]", false},
                  {R"("x": [)" + zeros(1000) + R"(], "info": [1, [)" + zeros(kBound - kEnvelope - 1002) + "]]", true}});
}

TEST_F(Info, EachServerTakesAValueOfTheBoundOnTheValuesOfADocument) {
    expect_bound(log,
                 {{R"("info": [)" + zeros(kBound - kEnvelope) + "]", false},     // one value left for each server
                  {R"("info": [)" + zeros(kBound - kEnvelope + 1) + "]", true},  // refused before any server is read
                  {R"("info": [)" + zeros(kBound + 1) + "]", true}});
}

// About a million steps of matching each, as the rules of a reply may take.
json slow_rules(size_t count) {
    const json slow = R"({"key": "k", "value": "aaaaaaaaaaaaaaaaaaa",
                          "rule": {"type": "regex", "expression": "(a?){19}a{19}"}})"_json;
    return json(count, slow);
}

json cheap_rules(size_t count) {
    const json cheap = R"({"key": "proto", "value": "udp", "rule": {"type": "regex", "expression": "udp|tcp"}})"_json;
    return json(count, cheap);
}

json rule(std::string value, std::string expression) {
    return {{"key", "k"},
            {"value", std::move(value)},
            {"rule", {{"type", "regex"}, {"expression", std::move(expression)}}}};
}

// Each step of the matcher may scan the whole value: these 16,000 steps over 900 KB take 1.2 s, where a million steps
// of the slow rules take 39 ms.
const json kLongScans = rule(std::string(65'535 * 14, 'a'), "(?:a{65535}|a{65535}){13}");
// Each compiles to 59 KB, its group written out 21,870 times, and matches in two steps.
json costly_compiles(size_t count) {
    return json(count, rule("a", "a|(?:(?:(?:b{9}){9}){9}){30}"));
}

// Caseless classes of all characters, which took 120 ms each to compile, where nothing of ECMAScript's grammar without
// flags is caseless.
json caseless_classes(size_t count) {
    std::string classes = "(?i)";
    std::string value;
    for (; classes.size() < 240; value += 'a') classes += "[\\u0001-\U0010FFFF]";
    return json(count, rule(value, classes));
}

TEST_F(Info, TheRulesOfAReplyShareOneBudgetOfMatchingWork) {
    json in_servers = info_json({});
    for (int number = 0; number < 200; ++number) {
        json server = server_json("s" + std::to_string(number));
        server["connections"][0]["config"]["properties"] = slow_rules(1);
        in_servers["info"].push_back(server);
    }
    const auto with_template = [](json rules) {
        json document = info_json({server_json("s")});
        document["global_properties"] = {{"t", std::move(rules)}};
        return document;
    };
    const std::pair<json, bool> replies[] = {
        {with_template(slow_rules(200)), true},
        {in_servers, true},                           // each server would lose only its connection
        {with_template(cheap_rules(50'000)), false},  // three for each connection of 5,000 servers
        {with_template(json(1, kLongScans)), true},
        {with_template(json(20, rule(std::string(65'535, 'a'), "a*"))), false},  // a long value costs more, not all
        {with_template(costly_compiles(10'000)), true},
    };
    for (const auto& [document, corrupt] : replies) {
        const InfoReply reply = read(document);
        EXPECT_EQ(reply.error && reply.error->code == 48, corrupt) << outcome(reply.error);
        EXPECT_EQ(reply.servers.empty(), corrupt);
    }
    const InfoReply caseless = read(with_template(caseless_classes(40)));
    EXPECT_TRUE(caseless.error && caseless.error->code == 29) << outcome(caseless.error);
    EXPECT_TRUE(caseless.servers.empty());
}

std::string repeated(const std::string& text, size_t count) {
    std::string value;
    for (size_t turn = 0; turn < count; ++turn) value += text;
    return value;
}

// `count` characters of two bytes from U+0101 on, as members of a class, and one that is not among them.
std::string listed_members(int count) {
    std::string members;
    for (int member = 0x101; member <= 0x100 + count; ++member) {
        members += {static_cast<char>(0xC0 | member >> 6), static_cast<char>(0x80 | (member & 0x3F))};
    }
    return members;
}
const std::string kUnlisted = "\xDF\xBF";  // U+07FF

// Rules in PCRE2's own syntax, built to hold the client: each fails as its default conflicts with it, which refuses a
// template's reply, before any of its work is done.
TEST_F(Info, ARuleOutsideTheGrammarOfItsExpressionsConflictsWithItsDefault) {
    const std::string flag = repeated("\xF0\x9F\x87\xA6", 1'000);  // regional indicators, U+1F1E6
    const std::string recursion = "(?:(?1)(*F)|){1000}([^" + listed_members(113) + "]*+)";
    std::string caseless = "(?i)";
    for (int count = 0; count < 14; ++count) caseless += "[\\x{10ffff}-\xF4\x8F\xBF\xBF]";
    const json shapes[] = {json(1'000, rule(flag, "\\X*")), json(4, rule(repeated(kUnlisted, 1'000), recursion)),
                           json(1'000, rule("", caseless))};
    for (const json& properties : shapes) {
        json document = info_json({server_json("s")});
        document["global_properties"] = {{"t", properties}};
        MatchBudget little(1'000);  // reading one of the expressions
        const InfoReply reply = parse_info_reply(document.dump(), {}, log, little).value();
        EXPECT_TRUE(outcome(reply.error).starts_with("29: Received invalid option rule; conflicts with default value"))
            << outcome(reply.error);
        EXPECT_TRUE(reply.servers.empty());
    }
}

// A class of many members that PCRE2 reads one by one for each character pays for each: 10 values of 300 KB spend a
// tenth of the budget.
TEST_F(Info, AClassOfManyMembersPaysForEachOfThem) {
    const json properties = json(10, rule(repeated(kUnlisted, 150'000), "[^" + listed_members(124) + "]*"));
    json document = info_json({server_json("s")});
    document["global_properties"] = {{"t", properties}};
    MatchBudget tenth(kReplyRuleCheckSteps / 10);
    const InfoReply reply = parse_info_reply(document.dump(), {}, log, tenth).value();
    EXPECT_TRUE(reply.error && reply.error->code == 48) << outcome(reply.error);
}

// Replies as a provider sends them: 1,000 servers of three connections, whose options lists of address ranges,
// resolvers, host names and ports are checked by rules, with an account's template of 100 options.
const std::string kOctet = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
const std::string kAddress = kOctet + "(\\." + kOctet + "){3}";
const std::string kRange = kAddress + "/(3[0-2]|[12]?[0-9])";
const json kBypass = rule(
    "10.0.0.0/16,10.1.0.0/16,10.2.0.0/16,10.3.0.0/16,10.4.0.0/16,10.5.0.0/16,10.6.0.0/16,"
    "10.7.0.0/16,10.8.0.0/16,10.9.0.0/16,192.168.0.0/16,172.16.0.0/12",
    kRange + "(," + kRange + ")*");
const json kResolvers = rule("10.8.0.1,10.8.0.2,9.9.9.9", kAddress + "(," + kAddress + ")*");
const json kHost = rule("de-fra-017.vpn.example.net", "([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z]{2,63}");
const json kPort = rule("1194", "[1-9][0-9]{0,4}");
const json kPlain[] = {R"({"key": "mtu", "value": "1400", "rule": {"type": "range", "from": 576, "to": 9000}})"_json,
                       R"({"key": "proto", "value": "udp", "rule": {"type": "set", "set": ["udp", "tcp"]}})"_json};

json account_template() {
    json options = json::array();
    for (int number = 0; number < 50; ++number) {
        const std::string name = "option" + std::to_string(number);
        options.push_back(rule("on", "on|off|auto"));
        options.back()["key"] = name;
        options.push_back({{"key", name + "-level"},
                           {"value", std::to_string(number)},
                           {"rule", {{"type", "range"}, {"from", 0}, {"to", 100}}}});
    }
    return options;
}

json provider_reply(const json& connection_properties) {
    json document = info_json({});
    document["global_properties"] = {{"account", account_template()}};
    for (int number = 0; number < 1000; ++number) {
        json server = server_json("s" + std::to_string(number));
        json connection = server["connections"][0];
        connection["global_properties"] = {"account"};
        connection["config"]["properties"] = connection_properties;
        server["connections"] = json::array();
        for (const char* id : {"udp", "tcp", "alt"}) {
            connection["id"] = id;
            server["connections"].push_back(connection);
        }
        document["info"].push_back(std::move(server));
    }
    return document;
}

TEST_F(Info, AProvidersRulesAreTakenWithATenthOfTheBudget) {
    const json bypass_only = {kBypass};
    const json listed = {kPort, kHost, kResolvers, kBypass, kPlain[0], kPlain[1]};
    for (const json& properties : {bypass_only, listed}) {
        MatchBudget tenth(kReplyRuleCheckSteps / 10);
        const InfoReply reply = parse_info_reply(provider_reply(properties).dump(), {}, log, tenth).value();
        EXPECT_FALSE(reply.error) << outcome(reply.error);
        EXPECT_EQ(reply.servers.size(), 1000u);
    }
}

// The ceiling of processor time counts the compiles and matches, not the reading of the servers between them: a
// provider's reply of 10,000 servers took 7 s natively, most of it outside its rules.
TEST_F(Info, TheCeilingCountsTheRulesAndNotTheServersReadBetweenThem) {
    std::vector<json> servers;
    for (int number = 0; number < 5000; ++number) servers.push_back(server_json("s" + std::to_string(number)));
    servers.back()["connections"][0]["config"]["properties"] = {kPort};
    json document = info_json(servers);
    document["global_properties"] = {{"t", {kPort}}};
    const std::string body = document.dump();

    const auto started = std::chrono::steady_clock::now();
    MatchBudget budget(kReplyRuleCheckSteps, {}, std::chrono::milliseconds(20));
    const InfoReply reply = parse_info_reply(body, {}, log, budget).value();
    ASSERT_GT(std::chrono::steady_clock::now() - started, 2 * MatchBudget::kBetweenCeilingLooks);  // the servers

    EXPECT_FALSE(reply.error) << outcome(reply.error);
    EXPECT_EQ(reply.servers.size(), 5000u);
}

TEST_F(Info, AReadingCancelledWhileItChecksRulesEndsAtOnce) {
    const json plain = R"({"key": "proto", "value": "udp"})"_json;
    for (const json& properties : {slow_rules(1000), json(1000, plain)}) {
        json document = info_json({server_json("s")});
        document["global_properties"] = {{"t", properties}};
        int asked = 0;  // before each property, and each attempt at a match
        EXPECT_FALSE(parse_info_reply(document.dump(), {}, log, [&asked] { return ++asked > 3; }));
        EXPECT_LE(asked, 5);
    }
}

TEST_F(Info, AReadingCancelledWhileItParsesAWideFrameEndsAtOnce) {
    json document = info_json({});  // nothing else asks: no server and no property of its own
    document["padding"] = json(3 * common::kValuesPerCancelCheck, 0);
    EXPECT_FALSE(parse_info_reply(document.dump(), {}, log, [] { return true; }));
    EXPECT_TRUE(parse_info_reply(document.dump(), {}, log, [] { return false; }));
}

TEST_F(Info, AReadingCancelledWhileItParsesAWideServerEndsAtOnce) {
    json wide = server_json("s");
    wide["padding"] = json(3 * common::kValuesPerCancelCheck, 0);
    const std::string body = info_json({wide}).dump();
    int asked = 0;  // before the server, then every so many of its values
    EXPECT_FALSE(parse_info_reply(body, {}, log, [&asked] { return ++asked > 1; }));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(parse_info_reply(body, {}, log, [] { return false; }));
}

TEST_F(Info, AReplyCutShortByQuittingIsDiscarded) {
    application_quitting = true;
    const common::ScopeExit go_on([] { application_quitting = false; });
    EXPECT_FALSE(parse_info_reply(info_json({server_json("s")}).dump(), {}, log));
}

}  // namespace
