// The running processes, as Windows tells of them.
#pragma once

#include "gui/trace/recording/process_table.h"

namespace trace {

class windows_processes final : public process_source {
public:
    std::map<uint32_t, std::string> image_names() const override;
    bool is_neighbour(uint32_t pid) const override;
    std::string image_path(uint32_t pid) const override;
};

}  // namespace trace
