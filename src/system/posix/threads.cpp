// Threads on POSIX systems: the processors of this process (its affinity
// mask where the system has one, so that a run under taskset or in a
// container's CPU set counts only those, else the processors online), and
// the signal mask that the pool's threads start with.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "system/threads.h"

int32_t UsableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int32_t>(online) : 1;
}

static_assert(sizeof(sigset_t) <= 128, "the mask kept must fit SignalsKeptFromThreads");

SignalsKeptFromThreads::SignalsKeptFromThreads() {
    sigset_t held, before;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    std::memcpy(before_, &before, sizeof before);
}

SignalsKeptFromThreads::~SignalsKeptFromThreads() {
    sigset_t before;
    std::memcpy(&before, before_, sizeof before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

HeldOutput::~HeldOutput() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
}

bool HeldOutput::Open() {
    file_ = open_memstream(&data_, &size_);
    return file_ != nullptr;
}

void HeldOutput::PutOut(FILE* to) {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    if (size_ > 0) std::fwrite(data_, 1, size_, to);
}
