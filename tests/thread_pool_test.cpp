// The pool that writes the frames: every piece's result taken in order on
// the calling thread, never more than the bound ahead of it, a failure
// brought back to the caller, and the threads it starts deaf to the
// signals that the calling thread handles.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <pthread.h>
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/memory_gate.h"
#include "system/threads.h"

TEST(ThreadPool, ResultsComeInOrderAndNoPieceRunsPastTheBound) {
    struct Case {
        int64_t count;
        int32_t threads;
        int64_t ahead;
    };
    for (const Case c : {Case{2000, 8, 16}, Case{50, 3, 1}, Case{7, 16, 64}, Case{100, 1, 4}, Case{0, 4, 4}}) {
        std::atomic<int64_t> started{0}, finished{0}, worst{0};
        std::vector<int> seen(static_cast<size_t>(c.count), 0);
        std::vector<int64_t> order;
        RunInOrder(
            c.count, c.threads, c.ahead,
            [&](int64_t k, int32_t thread) {
                ASSERT_GE(thread, 0);
                ASSERT_LT(thread, c.threads);
                // Pieces k and above start only once those below k - ahead are through.
                int64_t ahead = k - finished.load();
                for (int64_t w = worst.load(); ahead > w && !worst.compare_exchange_weak(w, ahead);) {
                }
                seen[static_cast<size_t>(k)] += 1;
                ++started;
            },
            [&](int64_t k) {
                EXPECT_EQ(seen[static_cast<size_t>(k)], 1) << k;
                order.push_back(k);
                finished.store(k + 1);
            });
        std::vector<int64_t> expected;
        for (int64_t k = 0; k < c.count; ++k) expected.push_back(k);
        EXPECT_EQ(order, expected) << c.count << " on " << c.threads;
        EXPECT_EQ(started.load(), c.count);
        EXPECT_LT(worst.load(), c.ahead) << c.count << " on " << c.threads;
    }
}

TEST(ThreadPool, AFailingPieceEndsThePoolAndReachesTheCaller) {
    std::atomic<int64_t> lastDone{-1};
    const auto run = [&](bool inWork) {
        RunInOrder(
            1000, 4, 8,
            [&](int64_t k, int32_t) {
                if (inWork && k == 300) throw std::runtime_error("piece 300");
            },
            [&](int64_t k) {
                if (!inWork && k == 300) throw std::runtime_error("piece 300");
                lastDone.store(k);
            });
    };
    for (const bool inWork : {true, false}) {
        lastDone.store(-1);
        EXPECT_THROW(run(inWork), std::runtime_error);
        EXPECT_LT(lastDone.load(), 300);
    }
}

#if !defined(_WIN32)
TEST(ThreadPool, ThePoolsThreadsTakeNoSigintOrSigterm) {
    std::atomic<int> open{0};
    RunInOrder(
        16, 4, 4,
        [&](int64_t, int32_t thread) {
            if (thread == 3) return;  // the calling thread, which takes them
            sigset_t mask;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            if (sigismember(&mask, SIGINT) == 0 || sigismember(&mask, SIGTERM) == 0) ++open;
        },
        [](int64_t) {});
    EXPECT_EQ(open.load(), 0);
    sigset_t mine;
    pthread_sigmask(SIG_BLOCK, nullptr, &mine);
    EXPECT_EQ(sigismember(&mine, SIGINT), 0) << "the calling thread's mask is given back";
}
#endif

// The gate of sheets cut side by side: takes that fit go on together, one
// that would pass the budget waits for bytes to come back, and one that
// finds the gate empty goes on whatever its size.
TEST(MemoryGate, ATakeWaitsOnlyWhileOthersHoldTooMuch) {
    MemoryGate gate(100, 8, 4);
    gate.Take(250);  // alone: larger than the budget, and still on at once
    gate.Give(250);
    gate.Take(40);
    gate.Take(60);  // 100 in all: fits
    std::atomic<bool> through{false};
    std::thread waiting([&] {
        gate.Take(30);
        through = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(through) << "took 30 past a budget of 100 with 100 held";
    gate.Give(40);  // 60 held: 30 more fits
    waiting.join();
    EXPECT_TRUE(through);
    EXPECT_EQ(gate.Held(), 90);
    std::thread large([&] { gate.Take(500); });  // waits until the gate is empty
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(gate.Held(), 90);
    gate.Give(60);
    gate.Give(30);
    large.join();
    EXPECT_EQ(gate.Held(), 500);
}

// Each sheet's share of the threads follows from its size: the threads
// divided among as many sheets of that size as fit, at most the sheets at
// once, and never less than one.
TEST(MemoryGate, ASheetTakesTheThreadsOfThoseThatCannotRunBesideIt) {
    struct Case {
        int64_t bytes;
        int32_t threads;
    };
    const Case cases[] = {{25, 2}, {10, 2}, {34, 4}, {50, 4}, {51, 8}, {400, 8}};
    for (const Case& c : cases) {
        MemoryGate gate(100, 8, 4);
        EXPECT_EQ(gate.Take(c.bytes), c.threads) << c.bytes << " bytes";
    }
    MemoryGate few(100, 3, 8);
    EXPECT_EQ(few.Take(10), 1);
}
