// The POSIX program starts here.
#include <csignal>

#include "platform/program_entry.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG, and the frame is
    // reported as failed, instead of the process being killed mid-frame.
    std::signal(SIGXFSZ, SIG_IGN);
    return ZazoveVurMain(argc, argv);
}
