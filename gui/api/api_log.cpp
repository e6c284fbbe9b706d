#include "gui/api/api_log.h"

#include "common/utf.h"

void ApiLog::failure(const char* pattern, ...) const {
    va_list arguments;
    va_start(arguments, pattern);
    write(kLogAPIErrors, pattern, arguments);
    va_end(arguments);
}

void ApiLog::progress(const char* pattern, ...) const {
    va_list arguments;
    va_start(arguments, pattern);
    write(kLogProviderInteraction, pattern, arguments);
    va_end(arguments);
}

void ApiLog::always(const char* pattern, ...) const {
    va_list arguments;
    va_start(arguments, pattern);
    write(kLogAlways, pattern, arguments);
    va_end(arguments);
}

void ApiLog::raw(const char* pattern, ...) const {
    va_list arguments;
    va_start(arguments, pattern);
    write(kLogRawTransmission, pattern, arguments);
    va_end(arguments);
}

void ApiLog::write(APILogLevel level, const char* pattern, va_list arguments) const {
    if (delegate_) delegate_->write_log(level, L"%s", common::to_wide(common::vformat(pattern, arguments)).c_str());
}
