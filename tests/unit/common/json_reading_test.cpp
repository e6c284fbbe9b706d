#include "common/json_reading.h"

#include <gtest/gtest.h>

namespace common {
namespace {

using nlohmann::json;

// `levels` arrays, one inside the other, around `core`.
std::string arrays(int levels, const std::string& core = "") {
    return std::string(levels, '[') + core + std::string(levels, ']');
}

// `levels` objects, each the member "a" of the one around it.
std::string objects(int levels, const std::string& core = "1") {
    std::string text = core;
    for (int level = 0; level < levels; ++level) text = "{\"a\":" + text + "}";
    return text;
}

TEST(JsonReading, StopsAtTheFirstLevelPastTheBound) {
    constexpr int kBound = kDeepestJson;
    struct Case {
        std::string text;
        bool too_deep;
        json::value_t outermost;
    };
    const Case cases[] = {
        {arrays(kBound), false, json::value_t::array},
        {arrays(kBound + 1), true, json::value_t::array},
        {objects(kBound), false, json::value_t::object},
        {objects(kBound + 1), true, json::value_t::object},
        {objects(kBound - 1, "[]"), false, json::value_t::object},
        {objects(kBound - 1, "[[]]"), true, json::value_t::object},
        {R"({"outbounds": [1, 2, )" + arrays(kBound) + "]}", true, json::value_t::object},  // in a later element
        {"[" + std::string(1 << 20, '['), true, json::value_t::array},  // the end, which is broken, is never read
        {R"([[1], [2], [[3]], {"a": {"b": {}}}])", false, json::value_t::array},  // siblings add no depth
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text.substr(0, 80));
        const JsonReading reading = read_json(test.text);
        EXPECT_EQ(reading.too_deep, test.too_deep);
        EXPECT_EQ(reading.document.is_discarded(), test.too_deep);
        EXPECT_EQ(reading.outermost, test.outermost);
        EXPECT_EQ(reading.failure.empty(), !test.too_deep) << reading.failure;
        if (!test.too_deep) {
            EXPECT_EQ(reading.document, json::parse(test.text));
        }
    }
}

// `count` copies of `element`, separated by commas.
std::string repeated(const std::string& element, std::size_t count) {
    std::string text;
    for (std::size_t done = 0; done < count; ++done) text.append(done ? "," : "").append(element);
    return text;
}

TEST(JsonReading, StopsAtTheFirstValuePastTheBound) {
    constexpr std::size_t kBound = 1000;
    struct Case {
        std::string text;
        bool too_many;
        std::size_t values;  // those read, the one past the bound included
    };
    const Case cases[] = {
        {"[" + repeated("0", kBound - 1) + "]", false, kBound},
        {"[" + repeated("0", kBound) + "]", true, kBound + 1},
        {"[" + repeated("{}", kBound - 1) + "]", false, kBound},
        {"[" + repeated("{}", kBound) + "]", true, kBound + 1},
        {"[" + repeated("[]", kBound) + ",", true, kBound + 1},  // the end, which is broken, is never read
        {R"({"a": [)" + repeated("0", kBound - 3) + R"(], "b": 1})", false, kBound},
        {R"({"a": [)" + repeated("0", kBound - 3) + R"(], "b": {}})", false, kBound},
        {R"({"a": [)" + repeated("0", kBound - 3) + R"(], "b": 1, "c": 2})", true, kBound + 1},
        {"{" + repeated(R"("k": 0)", kBound) + "}", true, kBound + 1},  // one name, said again and again
        {R"({"a": [[)" + repeated("0", kBound - 3) + "]]}", false, kBound},
        {R"({"a": [[)" + repeated("0", kBound - 2) + "]]}", true, kBound + 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text.substr(0, 80));
        const JsonReading reading = read_json(test.text, {.most_values = kBound});
        EXPECT_EQ(reading.too_many_values, test.too_many);
        EXPECT_FALSE(reading.too_deep);
        EXPECT_EQ(reading.values, test.values);
        EXPECT_EQ(reading.document.is_discarded(), test.too_many);
        EXPECT_EQ(reading.failure.empty(), !test.too_many) << reading.failure;
        if (!test.too_many) {
            EXPECT_EQ(reading.document, json::parse(test.text));
        }
    }
}

TEST(JsonReading, ACancelEndsTheReadingAtItsNextCheck) {
    const std::string wide = "[" + repeated("0", 3 * kValuesPerCancelCheck) + "]";
    int asked = 0;
    const JsonReading cancelled = read_json(wide, {.cancelled = [&asked] { return ++asked == 2; }});
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.document.is_discarded());
    EXPECT_EQ(cancelled.values, 2 * kValuesPerCancelCheck);
    EXPECT_FALSE(cancelled.too_many_values);

    const JsonReading read = read_json(wide, {.cancelled = [] { return false; }});
    EXPECT_FALSE(read.cancelled);
    EXPECT_EQ(read.document.size(), 3 * kValuesPerCancelCheck);
}

TEST(JsonReading, TheValueBoundIsWellAboveTheLargestReply) {
    const std::string reply =
        R"({"protoversion": "2017.07", "action": "info", "info": [)" +
        repeated(R"({"id": "s", "connections": [{"id": "c", "properties": [1, 2, 3]}]})", 100'000) + "]}";
    const JsonReading reading = read_json(reply);
    EXPECT_EQ(reading.failure, "");
    EXPECT_EQ(reading.values, 4 + 100'000 * 9);
}

TEST(JsonReading, TakesWhatTheLibraryTakesAndNothingElse) {
    const JsonSyntax kComments{.ignore_comments = true};
    struct Case {
        std::string text;
        JsonSyntax syntax;
        std::optional<json> document;
    };
    const Case cases[] = {
        {R"({"a": 1, "b": [true, null, -2, 3.5, "x"]})", {}, json{{"a", 1}, {"b", {true, nullptr, -2, 3.5, "x"}}}},
        {R"({"a": 1, "a": 2})", {}, json{{"a", 2}}},  // the last of a name holds, as in the library
        {" \"text\" \r\n", {}, json("text")},
        {"18446744073709551615", {}, json(UINT64_MAX)},
        {"/* a */ {\"a\": 1} // b\n", kComments, json{{"a", 1}}},
        {"/* a */ {\"a\": 1}", {}, std::nullopt},
        {R"({"a": 1} x)", {}, std::nullopt},
        {R"({"a": 1}{})", {}, std::nullopt},
        {R"({"a": 1)", {}, std::nullopt},
        {"", {}, std::nullopt},
        {"1e999", {}, std::nullopt},
        {"\"\xff\"", {}, std::nullopt},
        {"[[1]]", {.deepest = 2}, json{{1}}},
        {"[[[1]]]", {.deepest = 2}, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        const JsonReading reading = read_json(test.text, test.syntax);
        if (test.document) {
            EXPECT_EQ(reading.document, *test.document);
            EXPECT_EQ(reading.failure, "");
        } else {
            EXPECT_TRUE(reading.document.is_discarded()) << reading.document.dump();
            EXPECT_NE(reading.failure, "");
        }
        EXPECT_EQ(parse_json(test.text, test.syntax).dump(), reading.document.dump());
    }
}

TEST(JsonReading, ThePartsBuiltBeforeAFailureAreDropped) {
    const JsonReading reading = read_json(R"({"a": [1, 2, {"b": "c"}], "d": )");
    EXPECT_TRUE(reading.document.is_discarded());
    EXPECT_EQ(reading.outermost, json::value_t::object);
    EXPECT_FALSE(reading.too_deep);
}

}  // namespace
}  // namespace common
