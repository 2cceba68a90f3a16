#include "system/console_watch.h"

#if !defined(_WIN32)
#include <poll.h>
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>

namespace {

// Whether fd is a pipe or socket whose reading end is closed.
bool ReaderIsGone(int fd) {
#if defined(_WIN32)
    (void)fd;
    return false;
#else
    struct stat st {};
    if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return false;
    pollfd probe{fd, POLLOUT, 0};
    return poll(&probe, 1, 0) == 1 && (probe.revents & (POLLERR | POLLHUP)) != 0;
#endif
}

}  // namespace

bool ConsoleWorks(FILE* console) { return std::ferror(console) == 0; }

int FlushConsole(FILE* console) {
    errno = 0;
    // A failed write drops what was buffered, so only a write that fails now
    // still has its errno; an earlier failure left the error flag alone.
    if (std::fflush(console) != 0) return errno != 0 ? errno : -1;
    if (std::ferror(console) == 0) return 0;
    return ReaderIsGone(fileno(console)) ? EPIPE : -1;
}

std::string ConsoleLostLine(int error) {
    if (error == EPIPE) return "the transcript was cut off: standard output was closed before the run ended";
    return std::string("the transcript could not be written to standard output: ") +
           (error > 0 ? std::strerror(error) : "an output error");
}
