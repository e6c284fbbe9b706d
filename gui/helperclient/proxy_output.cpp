#include "gui/helperclient/proxy_output.h"

#include "common/file.h"
#include "common/format_wide.h"
#include "common/utf.h"
#include "gui/runtime/logger.h"

void print_proxy_line(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::wstring text = common::vformat_wide(format, arguments);
    va_end(arguments);

    common::write_all(GetStdHandle(STD_OUTPUT_HANDLE), common::to_utf8(text) + '\n');
}

void log_proxy_error(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::wstring text = common::vformat_wide(format, arguments);
    va_end(arguments);

    print_proxy_line(L"%s", text.c_str());
    Logger::print(L"proxy: %s", text.c_str());
}
