// The POSIX program starts here.
#include <csignal>

#include "platform/program_entry.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG, and the frame is
    // reported as failed, instead of the process being killed mid-frame.
    std::signal(SIGXFSZ, SIG_IGN);
    // When the transcript's reader goes away (| head -1), writing to it fails
    // with EPIPE instead of killing the run: the frames are still written,
    // and the loss is told on standard error.
    std::signal(SIGPIPE, SIG_IGN);
    return ZazoveVurMain(argc, argv);
}
