#include "core/tell.h"

#include <cstdarg>
#include <string>

// A C variadic function, so that the compiler checks every call's arguments
// against its format as it does printf's.
void Tell(FILE* to, const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
    std::string line = kTellPrefix;
    const size_t start = line.size();
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        // vsnprintf writes the terminating 0 too.
        line.resize(start + static_cast<size_t>(length) + 1);
        std::vsnprintf(line.data() + start, static_cast<size_t>(length) + 1, format, again);
        line.resize(start + static_cast<size_t>(length));
    }
    va_end(again);
    // A line that stderr, unbuffered, passes on in one piece, as fprintf does.
    std::fwrite(line.data(), 1, line.size(), to);
}
