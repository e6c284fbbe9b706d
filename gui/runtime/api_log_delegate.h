// The log as the API client sees it: lines with a level, filtered by the user's settings.
#pragma once

enum APILogLevel : int {
    kLogAPIErrors = 0,
    kLogProviderInteraction = 1,
    kLogAlways = 2,
    kLogRawTransmission = 3,
};

struct APILogSettings {
    bool display_api_server_errors = false;
    bool log_provider_interaction = false;
    bool log_raw_transmission = false;
};

// Start-up connects the filter to the stored settings; until then all three count as off.
void set_api_log_settings_reader(APILogSettings (*reader)());

class APIServerLogDelegate {
public:
    virtual ~APIServerLogDelegate() = default;

    // Logs to the process-wide Logger when should_log admits the level.
    virtual void write_log(int level, const wchar_t* format, ...);
    virtual bool should_log(int level);
};
