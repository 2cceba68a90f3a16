// Work split into bands of consecutive rows, done by a few threads.
//
// The rows [0, rows) are cut into `bands` bands as even as whole rows allow
// (the first ones take the rows left over). ForEachBand calls
// fn(band, first, end) once for each band, with its rows [first, end), on
// up to `jobs` threads: the calling thread and threads of its own, each
// taking the next band not yet taken until none is left, so that a thread
// slowed by the machine holds up no more than the band it has. It returns
// once every band is through. On threads, a band that throws has its
// exception kept, and after every band has ended the exception of the
// lowest such band is thrown again, so a failure is told as the serial loop
// over the rows would meet it first; on one thread, the loop over the bands
// in order ends at the first band that throws. When a thread cannot be started, the others do its share:
// the bands always all run, threads or not.
//
// Callers make their results independent of the counts: each band writes
// only its own rows or its own output, and the outputs are joined in band
// order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "core/progress.h"

// Bands a job takes on average: more bands than threads, so that the
// threads share out the work as each finishes its bands.
inline constexpr int32_t kBandsAJob = 4;

// The first row of band `band` of `bands` over `rows` rows.
inline int32_t BandStart(int32_t band, int32_t bands, int32_t rows) {
    const int32_t each = rows / bands;
    const int32_t extra = rows % bands;
    return band * each + std::min(band, extra);
}

// How many bands a stage of `rows` rows, each worth `rowWork` units (pixels,
// chunks), cuts into with `jobs` threads: up to kBandsAJob a job, none of
// less than `minWork` units, no more than the rows; 1 for jobs of 1 or less.
inline int32_t BandsFor(int32_t jobs, int32_t rows, int64_t rowWork, int64_t minWork) {
    if (jobs <= 1 || rows <= 1) return 1;
    const int64_t work = int64_t{rows} * std::max<int64_t>(rowWork, 1);
    const int64_t byWork = std::max<int64_t>(1, work / std::max<int64_t>(minWork, 1));
    return static_cast<int32_t>(std::min<int64_t>({int64_t{jobs} * kBandsAJob, rows, byWork}));
}

// With a progress, the calling thread tells it the rows of the bands done so
// far, after each band it ends, as a count of rows x unitRows (a band of
// chunks tells the rows those chunks hold).
template <class Fn>
void ForEachBand(int32_t jobs, int32_t bands, int32_t rows, Fn&& fn, StageProgress* progress = nullptr,
                 int64_t unitRows = 1) {
    bands = std::max(1, std::min(bands, rows));
    const int32_t threads = std::max(1, std::min(jobs, bands));
    if (threads == 1) {
        for (int32_t band = 0; band < bands; ++band) {
            const int32_t end = BandStart(band + 1, bands, rows);
            fn(band, BandStart(band, bands, rows), end);
            if (progress != nullptr) progress->Advance(int64_t{end} * unitRows);
        }
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<size_t>(bands));
    std::atomic<int32_t> next{0};
    std::atomic<int64_t> rowsDone{0};
    auto work = [&](bool caller) {
        for (int32_t band; (band = next.fetch_add(1, std::memory_order_relaxed)) < bands;) {
            const int32_t first = BandStart(band, bands, rows), end = BandStart(band + 1, bands, rows);
            try {
                fn(band, first, end);
            } catch (...) {
                failures[static_cast<size_t>(band)] = std::current_exception();
            }
            const int64_t done = rowsDone.fetch_add(end - first, std::memory_order_relaxed) + (end - first);
            if (caller && progress != nullptr) progress->Advance(done * unitRows);
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    for (int32_t k = 1; k < threads; ++k) {
        try {
            helpers.emplace_back(work, false);
        } catch (const std::system_error&) {
            break;  // the threads that started, and this one, do the rest
        }
    }
    work(true);  // catches what its bands throw, so the joins are reached
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}
