// The life that every kind with an engine shares: parse, start or undo, wait, count, stop.
#pragma once

#include <memory>

#include "helper/engines/engine_files.h"
#include "helper/engines/engine_process.h"
#include "helper/engines/file/connection_file.h"
#include "helper/service/library/config.h"

namespace lumrel {

// A kind's state, and the steps in which it differs from the others. The first three may give up.
class engine : public kind_state {
public:
    explicit engine(lumrel_config& config) : config_(config), process_(config) {}

    virtual void read_properties(property_lines lines) = 0;
    virtual void start() = 0;
    virtual void wait_connected() = 0;

    // Stops the engine and undoes what the two above did, however far they came.
    virtual void terminate() = 0;

    // Brings the configuration's counters up to date; they stay as they are when the engine does not answer.
    virtual void update_counters() = 0;

    virtual std::string listening_addresses() const = 0;

    const engine_files& files() const { return files_; }
    std::string recent_log(size_t max_length) const;
    void clear_instance();

protected:
    // With the rights of the client that added the configuration.
    secret_reader secrets() const;

    lumrel_config& config_;
    engine_files files_;
    engine_process process_;
};

// The parse_config of any kind: reads the file, hands its properties on, and claims the name.
bool parse_connection_file(lumrel_config& config, const std::function<void(property_lines)>& read_properties);

bool parse_with_engine(lumrel_config& config, std::unique_ptr<engine> made);

// The operations of a kind whose parse_config calls parse_with_engine.
config_ops engine_config_ops(config_ops::attempt parse_config);

}  // namespace lumrel
