#include "gui/runtime/api_log_delegate.h"

#include <atomic>

#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"

namespace {

std::atomic<APILogSettings (*)()> settings_reader;

APILogSettings read_settings() {
    const auto reader = settings_reader.load();
    return reader ? reader() : APILogSettings{};
}

}  // namespace

void set_api_log_settings_reader(APILogSettings (*reader)()) {
    settings_reader = reader;
}

void APIServerLogDelegate::write_log(int level, const wchar_t* format, ...) {
    Logger* logger = Logger::instance();
    if (!logger || !format || !should_log(level)) return;
    va_list arguments;
    va_start(arguments, format);
    std::wstring line = vformat_wide(format, arguments);
    va_end(arguments);
    logger->append_and_notify({std::move(line)});
}

bool APIServerLogDelegate::should_log(int level) {
    switch (level) {
        case kLogAPIErrors: {
            const APILogSettings settings = read_settings();
            return settings.display_api_server_errors && settings.log_provider_interaction;
        }
        case kLogProviderInteraction: return read_settings().log_provider_interaction;
        case kLogRawTransmission: return read_settings().log_raw_transmission;
        default: return true;
    }
}
