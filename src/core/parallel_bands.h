// Work split into bands of consecutive rows, one thread a band.
//
// The rows [0, rows) are cut into `bands` bands as even as whole rows allow
// (the first ones take the rows left over), and fn(band, first, end) is
// called for each band with its rows [first, end). Band 0 runs on the
// calling thread and the others on threads of their own; ForEachBand returns
// once every band is through. A band that throws has its exception kept, and
// after every band has ended the exception of the lowest such band is thrown
// again, so a failure is told as the serial loop over the rows would meet it
// first. When a thread cannot be started, its band runs on the calling
// thread instead: the bands always all run, threads or not.
//
// Callers make their results independent of the count: each band writes only
// its own rows or its own output, and the outputs are joined in band order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// The first row of band `band` of `bands` over `rows` rows.
inline int32_t BandStart(int32_t band, int32_t bands, int32_t rows) {
    const int32_t each = rows / bands;
    const int32_t extra = rows % bands;
    return band * each + std::min(band, extra);
}

// How many bands a stage of `rows` rows, each worth `rowWork` units (pixels,
// bytes), cuts into with `jobs` threads: no more than the jobs or the rows,
// and none of less than `minWork` units, so that a thread always has enough
// to do to pay for starting it. 1 for jobs of 1 or less.
inline int32_t BandsFor(int32_t jobs, int32_t rows, int64_t rowWork, int64_t minWork) {
    if (jobs <= 1 || rows <= 1) return 1;
    const int64_t work = int64_t{rows} * std::max<int64_t>(rowWork, 1);
    const int64_t byWork = std::max<int64_t>(1, work / std::max<int64_t>(minWork, 1));
    return static_cast<int32_t>(std::min<int64_t>({jobs, rows, byWork}));
}

template <class Fn>
void ForEachBand(int32_t bands, int32_t rows, Fn&& fn) {
    bands = std::max(1, std::min(bands, rows));
    if (bands == 1) {
        fn(0, 0, rows);
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<size_t>(bands));
    auto runBand = [&](int32_t band) {
        try {
            fn(band, BandStart(band, bands, rows), BandStart(band + 1, bands, rows));
        } catch (...) {
            failures[static_cast<size_t>(band)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        std::vector<int32_t> unstarted;
        threads.reserve(static_cast<size_t>(bands - 1));
        for (int32_t band = 1; band < bands; ++band) {
            try {
                threads.emplace_back(runBand, band);
            } catch (const std::system_error&) {
                unstarted.push_back(band);
            }
        }
        runBand(0);
        for (const int32_t band : unstarted) runBand(band);
    }  // the threads are joined here
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}
