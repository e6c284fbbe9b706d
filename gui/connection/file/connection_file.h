// Composes the file that describes a connection to the helper service: see docs/connection-file.md.
#pragma once

#include <optional>
#include <string>

#include "gui/connection/file/options.h"
#include "gui/settings/model/property.h"
#include "gui/settings/model/secret.h"

// What the provider says about a connection. None of it is trusted.
struct ConnectionDescription {
    std::string name;
    ConnectionType type = ConnectionType::Unknown;
    PropertyList properties;
    SecretList secrets;
};

struct ConnectionFile {
    std::string name;  // a plain file name
    std::string text;
    SecretList secrets;  // with plain file names, each once
};

// Nothing, after a log line that says why, when the description cannot be written with its meaning intact.
std::optional<ConnectionFile> compose_connection_file(const ConnectionDescription& description,
                                                      const ConnectionOptions& options);
