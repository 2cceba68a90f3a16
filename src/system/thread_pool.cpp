// The pool of RunInOrder: threads that take the next number under a bound,
// and the calling thread that takes the results in order.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "system/threads.h"

namespace {

// The numbers handed out and finished, under one lock. ready[k % ahead] is
// set when work(k) is done and cleared when done(k) has taken it.
struct PoolState {
    std::mutex lock;
    std::condition_variable workerWait, callerWait;
    int64_t next = 0;      // the next number to hand out
    int64_t finished = 0;  // the numbers below this have been through done
    std::vector<char> ready;
    std::exception_ptr failure;  // the first exception of a work, thrown to the caller
    bool stop = false;
    // Who waits, so that a wake-up is only sent to a thread that sleeps:
    // the number the caller waits for (-1: none), and the threads that wait
    // for the caller to catch up.
    int64_t callerWaitsFor = -1;
    int32_t workersWaiting = 0;
};

}  // namespace

void RunInOrder(int64_t count, int32_t threads, int64_t ahead,
                const std::function<void(int64_t k, int32_t thread)>& work,
                const std::function<void(int64_t k)>& done) {
    if (ahead < 1) ahead = 1;
    if (threads <= 1 || count <= 1) {
        for (int64_t k = 0; k < count; ++k) {
            work(k, 0);
            done(k);
        }
        return;
    }
    PoolState state;
    state.ready.assign(static_cast<size_t>(ahead), 0);
    const auto worker = [&](int32_t thread) {
        for (;;) {
            int64_t k = 0;
            {
                std::unique_lock hold(state.lock);
                const auto mayTake = [&] {
                    return state.stop || state.next >= count || state.next < state.finished + ahead;
                };
                if (!mayTake()) {
                    ++state.workersWaiting;
                    state.workerWait.wait(hold, mayTake);
                    --state.workersWaiting;
                }
                if (state.stop || state.next >= count) return;
                k = state.next++;
            }
            try {
                work(k, thread);
            } catch (...) {
                const std::lock_guard hold(state.lock);
                if (!state.failure) state.failure = std::current_exception();
                state.stop = true;
                state.callerWait.notify_all();
                state.workerWait.notify_all();
                return;
            }
            const std::lock_guard hold(state.lock);
            state.ready[static_cast<size_t>(k % ahead)] = 1;
            if (k == state.callerWaitsFor) state.callerWait.notify_one();
        }
    };
    // The calling thread is one of the threads: it takes a piece itself
    // whenever the one it waits for is not ready, and the others are
    // started for the rest.
    const int32_t own = threads - 1;
    std::vector<std::thread> pool;
    {
        const SignalsKeptFromThreads kept;  // the threads start with the signals held
        pool.reserve(static_cast<size_t>(own));
        for (int32_t i = 0; i < own; ++i) pool.emplace_back(worker, i);
    }
    std::exception_ptr failure;
    for (int64_t k = 0; k < count && !failure; ++k) {
        {
            std::unique_lock hold(state.lock);
            const auto isReady = [&] { return state.stop || state.ready[static_cast<size_t>(k % ahead)] != 0; };
            while (!isReady()) {
                if (state.next < count && state.next < state.finished + ahead) {
                    const int64_t piece = state.next++;
                    hold.unlock();
                    try {
                        work(piece, own);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    hold.lock();
                    if (failure) {
                        state.stop = true;
                        state.workerWait.notify_all();
                        break;
                    }
                    state.ready[static_cast<size_t>(piece % ahead)] = 1;
                    continue;
                }
                state.callerWaitsFor = k;
                state.callerWait.wait(hold);
                state.callerWaitsFor = -1;
            }
            if (state.stop) break;
            state.ready[static_cast<size_t>(k % ahead)] = 0;
        }
        try {
            done(k);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard hold(state.lock);
        if (failure) state.stop = true;
        state.finished = k + 1;
        if (state.workersWaiting > 0 || failure) state.workerWait.notify_all();
    }
    for (std::thread& thread : pool) thread.join();
    if (!failure) failure = state.failure;
    if (failure) std::rethrow_exception(failure);
}
