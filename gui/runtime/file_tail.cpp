#include "gui/runtime/file_tail.h"

#include <algorithm>

#include "common/text.h"
#include "gui/runtime/shared_file.h"
#include "gui/runtime/text.h"

void keep_complete_lines(Bytes& bytes) {
    bytes.erase(std::find(bytes.rbegin(), bytes.rend(), '\n').base(), bytes.end());
}

FileTail::FileTail(std::wstring path, FileConsumer consumer, std::vector<FileTrigger> triggers)
    : path_(std::move(path)), consumer_(std::move(consumer)) {
    for (FileTrigger& trigger : triggers) add_trigger(std::move(trigger));
}

void FileTail::add_trigger(FileTrigger trigger) {
    if (!trigger.text.empty() && trigger.callback) triggers_.push_back(std::move(trigger));
}

bool FileTail::read_appended() {
    if (stopped_) return false;
    Bytes bytes = read_from_position();
    if (bytes.empty()) return false;

    has_data_ = true;
    if (consumer_) consumer_(bytes);
    position_ += bytes.size();
    match_triggers(bytes);
    return !bytes.empty();
}

Bytes FileTail::read_from_position() {
    const common::Handle file = open_file_shared(path_, GENERIC_READ, OPEN_EXISTING);
    const std::optional<uint64_t> size = file ? common::file_size(file.get()) : std::nullopt;
    if (!size) return {};
    if (*size < position_) rewind();
    if (*size == position_ || !common::seek(file.get(), position_)) return {};

    const std::string appended = common::read_all(file.get()).value_or("");
    return {appended.begin(), appended.end()};
}

void FileTail::match_triggers(const Bytes& bytes) const {
    if (triggers_.empty()) return;
    const std::vector<std::string> lines = split_bytes(bytes, '\n');
    for (const FileTrigger& trigger : std::vector(triggers_)) {  // a copy: a callback may add a trigger
        for (const std::string& line : lines) {
            if (stopped_) return;
            if (common::contains(line, trigger.text) && !trigger.callback(trigger.text, line)) return;
        }
    }
}
