/*
 * Detects lost console output through the stream's lasting error flag and carries the first known
 * errno into the closing message.
 */
#include "console_watch.h"

#include <cerrno>
#include <cstring>

namespace {

// -1 keeps a failure without an errno distinct from 0, which means none.
int ErrnoOrUnknown() { return errno != 0 ? errno : -1; }

}  // namespace

bool ConsoleWorks(RunState& run) {
    if (!std::ferror(run.Console)) return true;
    if (run.ConsoleError == 0) run.ConsoleError = ErrnoOrUnknown();
    return false;
}

int FlushConsole(FILE* console, int earlierError) {
    errno = 0;
    const bool flushed = std::fflush(console) == 0;
    if (!flushed && earlierError == 0) return ErrnoOrUnknown();
    // A flush can succeed after an earlier write failed, so the flag still decides.
    if (std::ferror(console)) return earlierError != 0 ? earlierError : ErrnoOrUnknown();
    return 0;
}

std::string ConsoleLostLine(int error) {
    if (error == EPIPE) return "Error: the transcript was cut off: standard output was closed before the run ended";
    return std::string("Error: the transcript could not be written to standard output: ") +
           (error > 0 ? std::strerror(error) : "an output error");
}
