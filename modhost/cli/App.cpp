#include "modhost/cli/App.h"

#include <cstdio>

namespace modhost {

int fatal(int status, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::fputs("modhost: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    return status;
}

}  // namespace modhost
