/*
 * Formats a libobs message in two passes, one to measure and one to print, and writes it out under
 * a guard because the caller is C code.
 */
#include "app/LibobsLogHandler.h"

#include "platform/DebugOutput.h"
#include "platform/Guarded.h"

#include <cstdio>
#include <vector>

std::string FormatLogMessage(const char *format, va_list args)
{
    if (format == nullptr) {
        return {};
    }
    // vsnprintf uses up the list it reads, so each pass takes its own copy.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return {};
    }
    // The extra byte holds the terminating zero: "abc" measures 3 and needs 4.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    va_list print;
    va_copy(print, args);
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, print);
    va_end(print);
    return written < 0 ? std::string() : std::string(buffer.data(), static_cast<size_t>(written));
}

void LibobsLogHandler(int, const char *format, va_list args, void *)
{
    platform::Guarded("libobs's log", [&] { platform::WriteDebugLine(FormatLogMessage(format, args)); });
}
