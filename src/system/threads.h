// Threads for the run: how many it may keep busy, and a pool that runs
// numbered pieces of work on them while the calling thread takes each
// piece's result in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

// The processors this process may run on (its affinity on Linux, the
// active processors on Windows); never less than 1.
int32_t UsableProcessors();

// While it lives, the calling thread takes no SIGINT or SIGTERM (they wait
// until it goes), so that threads started meanwhile never take them at
// all. Nothing on Windows, where no signal removes files.
class SignalsKeptFromThreads {
public:
    SignalsKeptFromThreads();
    ~SignalsKeptFromThreads();
    SignalsKeptFromThreads(const SignalsKeptFromThreads&) = delete;
    SignalsKeptFromThreads& operator=(const SignalsKeptFromThreads&) = delete;

private:
    unsigned char before_[128];  // the signal mask before, as the system keeps it
};

// Runs work(k, thread) for every k from 0 to count - 1 on `threads`
// threads, the calling thread among them (thread: which of them, 0 to
// threads - 1, for what each keeps apart), and done(k) on the calling
// thread for k = 0, 1, 2... in that order, each as soon as work(k) has
// returned. At most `ahead` pieces past the last one done are started: the
// memory of their results stays bounded however long the list. done may
// wait (it prints); work must not reach anything that done changes without
// its own guard. An exception of either ends the pool and is thrown again.
//
// The threads started take no SIGINT or SIGTERM: those come to the calling
// thread, whose handler (RemoveTemporariesOnSignals) waits for a file being
// created on another thread before it removes the run's files; over its
// own creates the calling thread holds them back.
void RunInOrder(int64_t count, int32_t threads, int64_t ahead,
                const std::function<void(int64_t k, int32_t thread)>& work, const std::function<void(int64_t k)>& done);

// A stream whose bytes are held (in memory, or a temporary file on
// Windows) until PutOut copies them to another: the transcript of a sheet
// cut beside others, printed whole once its turn comes.
class HeldOutput {
public:
    HeldOutput() = default;
    ~HeldOutput();
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    // False when no such stream can be made.
    bool Open();
    FILE* Stream() const { return file_; }
    // Copies everything printed to the stream so far to `to`, and closes it.
    void PutOut(FILE* to);

private:
    FILE* file_ = nullptr;
    char* data_ = nullptr;  // the memory stream's bytes
    size_t size_ = 0;
};
