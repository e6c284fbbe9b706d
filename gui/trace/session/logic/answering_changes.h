// Notices when a probed target stops answering, and when it answers again.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace trace {

class answering_changes {
public:
    // The text for the trace, at the third failure in a row and at the first answer after that.
    std::optional<std::string> track_answering(const std::string& name, std::string_view value,
                                               const std::string& target, int64_t now);

private:
    struct failure_run {
        int failures = 0;
        int64_t since = 0;
    };

    std::map<std::string, failure_run> runs_;
};

}  // namespace trace
