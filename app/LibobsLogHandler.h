#pragma once

#include <cstdarg>
#include <string>

// printf-style formatting of one libobs message; a null format or a formatting error gives "".
std::string FormatLogMessage(const char *format, va_list args);

// libobs's log handler: every message, whatever its level, as one UTF-8 line on stderr.
void LibobsLogHandler(int level, const char *format, va_list args, void *param);
