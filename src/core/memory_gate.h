// The pixels that the sheets of a batch hold while they are cut side by
// side. Each sheet takes its Bitmap's bytes from the gate before it
// allocates them and gives them back when its run ends; a sheet whose bytes
// would take the gate past its budget waits until enough has come back. A
// sheet that finds the gate empty always goes on, however large it is, so
// that a sheet which a serial run can cut is never refused here: side by
// side, the sheets hold at most the budget, or one sheet of any size alone.
//
// The gate also shares out the threads: a sheet of which only a few fit in
// the budget at once takes the threads of the sheets that cannot run beside
// it, so that the cores stay busy. Its share follows from its size alone,
// never from the moment it came, and the output is the same for any count.
#pragma once

#include <algorithm>

#include <condition_variable>
#include <cstdint>
#include <mutex>

class MemoryGate {
public:
    // For `sheets` sheets at once on `threads` threads in all.
    MemoryGate(int64_t budget, int32_t threads, int32_t sheets)
        : budget_(budget), threads_(std::max(1, threads)), sheets_(std::max(1, sheets)) {}
    MemoryGate(const MemoryGate&) = delete;
    MemoryGate& operator=(const MemoryGate&) = delete;

    // Waits for room for `bytes` and takes them; returns the threads that
    // the sheet may use: all of them divided among as many sheets of its
    // size as fit in the budget at once (at most the sheets at once).
    int32_t Take(int64_t bytes) {
        {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= budget_; });
            held_ += bytes;
        }
        const int64_t fit = std::clamp<int64_t>(bytes > 0 ? budget_ / bytes : sheets_, 1, sheets_);
        return std::max(1, threads_ / static_cast<int32_t>(fit));
    }

    void Give(int64_t bytes) {
        {
            const std::lock_guard lock(mutex_);
            held_ -= bytes;
        }
        room_.notify_all();
    }

    int64_t Held() {
        const std::lock_guard lock(mutex_);
        return held_;
    }

private:
    const int64_t budget_;
    const int32_t threads_, sheets_;
    std::mutex mutex_;
    std::condition_variable room_;
    int64_t held_ = 0;
};
