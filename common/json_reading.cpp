#include "common/json_reading.h"

#include <vector>

#include "common/format.h"

namespace common {
namespace {

using nlohmann::json;

// Builds the document as the parser reports its tokens. Returning false from any event ends the parse at once.
class BoundedBuilder {
public:
    BoundedBuilder(JsonReading& reading, const JsonSyntax& syntax)
        : reading_(reading), deepest_(syntax.deepest), most_values_(syntax.most_values), cancelled_(syntax.cancelled) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(json::number_integer_t value) { return add(value); }
    bool number_unsigned(json::number_unsigned_t value) { return add(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return add(value); }
    bool string(json::string_t& value) { return add(std::move(value)); }
    bool binary(json::binary_t& value) { return add(std::move(value)); }

    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& name) {
        member_ = &(*open_.back())[std::move(name)];
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        reading_.failure = error.what();
        return false;
    }

private:
    bool open(json::value_t type) {
        if (!count()) return false;
        if (static_cast<int>(open_.size()) >= deepest_) {
            reading_.too_deep = true;
            reading_.failure = common::format("the JSON text is nested more than %d levels deep", deepest_);
            return false;
        }
        open_.push_back(&place(json(type)));
        return true;
    }

    bool count() {
        if (++reading_.values > most_values_) {
            reading_.too_many_values = true;
            reading_.failure = "the JSON text holds more than " + std::to_string(most_values_) + " values";
            return false;
        }
        if (reading_.values % kValuesPerCancelCheck == 0 && cancelled_ && cancelled_()) {
            reading_.cancelled = true;
            reading_.failure = "the reading was cancelled";
            return false;
        }
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    template <typename Value>
    bool add(Value&& value) {
        if (!count()) return false;
        place(json(std::forward<Value>(value)));
        return true;
    }

    // Where the next value goes: the top, the end of the open array, or the member whose name came last.
    json& place(json value) {
        if (open_.empty()) {
            reading_.outermost = value.type();
            return reading_.document = std::move(value);
        }
        json& container = *open_.back();
        if (container.is_array()) return container.emplace_back(std::move(value));
        return *member_ = std::move(value);
    }

    JsonReading& reading_;
    const int deepest_;
    const std::size_t most_values_;
    const std::function<bool()>& cancelled_;
    std::vector<json*> open_;
    json* member_ = nullptr;
};

}  // namespace

JsonReading read_json(std::string_view text, JsonSyntax syntax) {
    JsonReading reading;
    BoundedBuilder builder(reading, syntax);
    const bool whole =
        json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true, syntax.ignore_comments);
    if (!whole) reading.document = json::value_t::discarded;
    return reading;
}

json parse_json(std::string_view text, JsonSyntax syntax) {
    return read_json(text, syntax).document;
}

}  // namespace common
