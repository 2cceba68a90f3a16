// Work in bands of rows: the split itself, and the sheet's load and the run
// scan on several threads, which must leave the same bytes as one thread
// does, band edges and all.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel_bands.h"
#include "core/progress.h"
#include "core/run_state.h"
#include "core/work_buffer.h"
#include "detect/stages.h"
#include "sheet/sheet_loader.h"
#include "support/bmp_builder.h"
#include "support/bmp_variants.h"
#include "support/bytes_file.h"
#include "support/sheet_gen.h"

namespace {

FILE* Quiet() {
    static FILE* sink = std::fopen(
#if defined(_WIN32)
        "NUL",
#else
        "/dev/null",
#endif
        "w");
    return sink;
}

std::string Block(const char* buffer, int32_t size) {
    return buffer == nullptr ? std::string("<null>") : std::string(buffer, static_cast<size_t>(size) + 1);
}

const int32_t kJobCounts[] = {2, 3, 8};

// Each band once, with its own rows, on as many threads as there are jobs
// or fewer, whichever thread takes it; the meter hears the rows done.
TEST(BandsSplit, BandsCoverTheRowsInOrderOnceEach) {
    struct Case {
        int32_t jobs, bands, rows;
    };
    struct Meter : ProgressMeter {
        void Report(ProgressStage, int64_t done, int64_t) override { last = done; }
        void Clear() override {}
        void End() override {}
        int64_t last = -1;
    };
    for (const Case c : {Case{1, 1, 1}, Case{2, 2, 1}, Case{8, 8, 3}, Case{3, 10, 10}, Case{1, 5, 17}, Case{8, 8, 8},
                         Case{3, 12, 1001}}) {
        const std::string where = std::to_string(c.jobs) + " jobs, " + std::to_string(c.bands) + " bands, " +
                                  std::to_string(c.rows) + " rows";
        std::vector<std::atomic<int>> seen(static_cast<size_t>(c.rows));
        const int32_t used = std::min(c.bands, c.rows);
        std::vector<int32_t> starts(static_cast<size_t>(used), -1), ends(static_cast<size_t>(used), -1);
        std::atomic<int> calls{0};
        std::mutex lock;
        std::set<std::thread::id> threads;
        Meter meter;
        {
            StageProgress progress(&meter, ProgressStage::Scan, c.rows);
            ForEachBand(
                c.jobs, c.bands, c.rows,
                [&](int32_t band, int32_t first, int32_t end) {
                    ++calls;
                    {
                        const std::lock_guard<std::mutex> hold(lock);
                        threads.insert(std::this_thread::get_id());
                    }
                    starts[static_cast<size_t>(band)] = first;
                    ends[static_cast<size_t>(band)] = end;
                    for (int32_t y = first; y < end; ++y) ++seen[static_cast<size_t>(y)];
                },
                &progress);
        }
        EXPECT_EQ(calls, used) << where;
        EXPECT_LE(static_cast<int32_t>(threads.size()), std::min(c.jobs, used)) << where;
        // The calling thread tells what is done as it ends each of its bands
        // (it may get none of them, when the others are quicker).
        EXPECT_GE(meter.last, 0) << where;
        EXPECT_LE(meter.last, c.rows) << where;
        if (std::min(c.jobs, used) == 1) {
            EXPECT_EQ(meter.last, c.rows) << where;
        }
        for (int32_t y = 0; y < c.rows; ++y) EXPECT_EQ(seen[static_cast<size_t>(y)], 1) << where << ", row " << y;
        // Consecutive, none empty, none two rows longer than another.
        for (int32_t b = 0; b < used; ++b) {
            EXPECT_EQ(starts[static_cast<size_t>(b)], b == 0 ? 0 : ends[static_cast<size_t>(b - 1)]) << where;
            EXPECT_GT(ends[static_cast<size_t>(b)], starts[static_cast<size_t>(b)]) << where;
            EXPECT_LE(ends[static_cast<size_t>(b)] - starts[static_cast<size_t>(b)], c.rows / used + 1) << where;
        }
    }
}

TEST(BandsSplit, BandCountStaysWithinJobsRowsAndWork) {
    struct Case {
        int32_t jobs, rows;
        int64_t rowWork, minWork;
        int32_t bands;
    };
    for (const Case c :
         {Case{1, 1000, 1000, 1, 1}, Case{0, 1000, 1000, 1, 1}, Case{8, 1, 100000, 1, 1}, Case{8, 3, 100000, 1, 3},
          Case{8, 1000, 1000, 1, 8 * kBandsAJob}, Case{2, 1000, 1000, 1, 2 * kBandsAJob}, Case{8, 1000, 10, 5000, 2},
          Case{8, 1000, 10, 100000, 1}}) {
        EXPECT_EQ(BandsFor(c.jobs, c.rows, c.rowWork, c.minWork), c.bands)
            << c.jobs << " jobs, " << c.rows << " rows of " << c.rowWork;
    }
}

// On threads every band runs even when some fail (one thread stops at the
// first), and the failure told is the one of the lowest band, as a loop over
// the rows would meet it first.
TEST(BandsSplit, LowestFailingBandIsTheOneTold) {
    for (const int32_t jobs : {1, 3, 6}) {
        std::atomic<int> ran{0};
        try {
            ForEachBand(jobs, 12, 60, [&](int32_t band, int32_t, int32_t) {
                ++ran;
                if (band == 9 || band == 2 || band == 4) throw std::runtime_error("band " + std::to_string(band));
            });
            ADD_FAILURE() << "no failure was told";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "band 2") << jobs << " jobs";
        }
        EXPECT_EQ(ran, jobs == 1 ? 3 : 12) << jobs << " jobs";
    }
}

// A sheet's Bitmap with its 4 bytes a pixel drawn from a few values: the
// background, values within 1 or 3 of it, a half-transparent and a fully
// transparent one, and a far colour, so that every rule sees both kinds.
void PutRandomBitmap(RunState& run, uint64_t seed, int32_t width, int32_t height) {
    const unsigned char values[][4] = {{0, 10, 20, 30},   {0, 11, 20, 30}, {0, 10, 23, 30},
                                       {128, 10, 20, 30}, {255, 0, 0, 0},  {0, 200, 0, 90}};
    SheetRng rng(seed);
    run.BitmapLine = 4 * width;
    run.BitmapSize = run.BitmapLine * height;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    for (int32_t at = 0; at < run.BitmapSize; at += 4) {
        // Mostly background, in stretches, so that runs are long and short.
        const int32_t k = at == 0 || rng.Chance(3, 5) ? 0 : rng.Range(1, 5);
        std::memcpy(run.Bitmap + at, values[k], 4);
    }
    run.BitmapLoc = 0;
}

// A sheet drawn so that its sprites cross band edges: a column down every
// row, a sprite across the middle rows, and runs that reach both sides.
Sheet EdgeCrossingSheet(int32_t width, int32_t height) {
    Sheet sheet(width, height, {30, 20, 10});
    sheet.Fill(1, 0, 2, height - 1, {0, 0, 200});
    sheet.Fill(width / 3, height / 3, width - 1, 2 * height / 3, {0, 200, 0});
    for (int32_t y = 0; y < height; y += 2) sheet.at(0, y) = sheet.at(width - 1, y) = {200, 0, 0};
    return sheet;
}

struct ScanSheetCase {
    const char* name;
    int32_t width, height;
    int kind;  // 0: random bytes, 1: edge crossing, 2: RandomSheet Mixed
};

// The run scan at one thread and at several, in bands as small as a row,
// on each rule: the same Palette, PixelList (bytes, size, cursor) and
// BitmapLoc.
TEST(BandsScan, SameListWhateverTheJobs) {
    const ScanSheetCase sheets[] = {
        {"1 x 1", 1, 1, 0},
        {"one row", 97, 1, 0},
        {"one column", 1, 40, 0},
        {"fewer rows than bands", 50, 3, 0},
        {"random 61 x 45", 61, 45, 0},
        {"edge crossing 40 x 17", 40, 17, 1},
        {"edge crossing 33 x 8", 33, 8, 1},
        {"mixed 48 x 48", 48, 48, 2},
    };
    struct Rule {
        const char* name;
        int32_t tolerance, alphaThreshold;
    };
    const Rule rules[] = {{"exact", 0, 0}, {"tolerance 2", 2, 0}, {"alpha threshold", 0, 200}, {"both", 3, 130}};
    for (const ScanSheetCase& s : sheets)
        for (const Rule& rule : rules) {
            auto prepare = [&](RunState& run, int32_t jobs) {
                run.Console = Quiet();
                run.jobs = jobs;
                run.Background.tolerance = rule.tolerance;
                run.Background.alphaThreshold = rule.alphaThreshold;
                if (s.kind == 0)
                    PutRandomBitmap(run, 7u + static_cast<uint64_t>(s.width), s.width, s.height);
                else
                    PutSheet(run, s.kind == 1 ? EdgeCrossingSheet(s.width, s.height)
                                              : RandomSheet(11, SheetKind::Mixed, s.width, s.height));
            };
            RunState one;
            prepare(one, 1);
            FindSpriteCoordinatesInBands(one, 1);
            for (const int32_t jobs : kJobCounts) {
                RunState many;
                prepare(many, jobs);
                FindSpriteCoordinatesInBands(many, 1);
                const std::string where =
                    std::string(s.name) + ", " + rule.name + ", " + std::to_string(jobs) + " jobs";
                EXPECT_EQ(Block(many.PixelList, many.PixelListSize), Block(one.PixelList, one.PixelListSize)) << where;
                EXPECT_EQ(many.PixelListLoc, one.PixelListLoc) << where;
                EXPECT_EQ(Block(many.Palette, many.PaletteSize), Block(one.Palette, one.PaletteSize)) << where;
                EXPECT_EQ(many.BitmapLoc, one.BitmapLoc) << where;
            }
        }
}

// The scan as the program calls it: a sheet of two bands and a bit at the
// scan's own band size, the whole chain after it, the same boxes.
TEST(BandsScan, LargeSheetGivesTheSameBoxes) {
    const int32_t width = 1024, height = static_cast<int32_t>(2 * kScanBandPixels / width) + 37;
    ASSERT_EQ(BandsFor(3, height, width, kScanBandPixels), 2);
    const Sheet sheet = SpriteFieldSheet(5, width, height, 900);
    auto cut = [&](int32_t jobs) {
        RunState run;
        run.Console = Quiet();
        run.jobs = jobs;
        PutSheet(run, sheet);
        FindSpriteCoordinates(run);
        const std::string scanned = Block(run.PixelList, run.PixelListSize);
        OrganiseCoordinatesOnX(run);
        FindSpritePositions(run);
        FuseSimilarSprites(run);
        PredictOrder(run);
        return scanned + Block(run.Coordinate, run.CoordinateSize);
    };
    const std::string one = cut(1);
    for (const int32_t jobs : kJobCounts) EXPECT_EQ(cut(jobs), one) << jobs << " jobs";
}

std::string Pixels(const RunState& run) { return Block(run.Bitmap, run.BitmapSize); }

// A picture of as many colours as the variant's depth holds (channels 0 or
// 255, which every depth and mask keeps exactly), in stretches across rows
// of an odd width; with an alpha mask, some pixels transparent over other
// colours than the background's.
Picture BandPicture(const BmpVariant& v, uint64_t seed) {
    const Rgba inks[] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
                         {0, 0, 255},     {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    const int32_t colours = v.bits == 1 ? 2 : v.bits == 2 ? 4 : 8;
    SheetRng rng(seed);
    Picture p(37, 41);
    int32_t ink = 0;
    for (Rgba& pixel : p.pixels) {
        if (rng.Chance(1, 4)) ink = rng.Range(0, colours - 1);
        pixel = inks[ink];
        if (CarriesAlpha(v) && rng.Chance(1, 9)) pixel.a = 0;
    }
    return p;
}

// Every uncompressed form, read one row or three a chunk, so that a band
// (no fewer than four chunks) is a few rows: the same Bitmap and hidden
// colours at any jobs.
TEST(BandsLoad, EveryFormLoadsTheSamePixels) {
    for (const BmpVariant& v : ExactVariants()) {
        if (v.code == BmpCode::Rle) continue;
        const BytesFile sheet(EncodeBmpVariant(BandPicture(v, 17), v));
        SheetHeader header;
        ASSERT_EQ(GetBitmapInfo(sheet.file(), header), "") << v.name;
        const auto rowBytes = static_cast<size_t>(header.rowSize);
        for (const size_t chunk : {rowBytes, 3 * rowBytes}) {
            RunState one;
            ASSERT_EQ(LoadSheet(one, sheet.file(), header, chunk), "") << v.name;
            for (const int32_t jobs : kJobCounts) {
                RunState many;
                many.jobs = jobs;
                ASSERT_EQ(LoadSheet(many, sheet.file(), header, chunk), "") << v.name;
                EXPECT_EQ(Pixels(many), Pixels(one)) << v.name << ", " << jobs << " jobs, chunk " << chunk;
                EXPECT_EQ(many.BitmapLoc, one.BitmapLoc) << v.name;
                EXPECT_EQ(many.SheetAlpha, one.SheetAlpha) << v.name;
                EXPECT_EQ(std::string(many.HiddenColour, many.HiddenColour + 3),
                          std::string(one.HiddenColour, one.HiddenColour + 3))
                    << v.name;
                EXPECT_EQ(Block(many.HiddenColours, many.HiddenColoursSize),
                          Block(one.HiddenColours, one.HiddenColoursSize))
                    << v.name;
            }
        }
    }
}

// A failure met in several bands is told as one thread tells it: the first
// in the file's order, with the same words.
TEST(BandsLoad, FirstFailureInFileOrderIsTold) {
    // An 8-bit sheet with a short palette and indexes past it in three
    // places, in what become different bands.
    const BmpVariant v{"short-palette", BmpForm::Info40, 8, BmpCode::Rgb, {}, false, true};
    const Picture picture = BandPicture(v, 23);
    std::string indexed = EncodeBmpVariant(picture, v);
    const size_t dataOffset = GetLe32(indexed, 10);
    const int32_t rowSize = (picture.width * 8 + 31) / 32 * 4;
    for (const int32_t fileRow : {picture.height - 2, picture.height / 2, 1})
        indexed[dataOffset + static_cast<size_t>(fileRow * rowSize + 5 + fileRow % 7)] = static_cast<char>(0xFE);
    // A 24-bit sheet whose file ends in its pixel rows, after a header that
    // says otherwise: a file that shrank while it was read.
    const Sheet field = RandomSheet(3, SheetKind::Blobs, 40, 30);
    const std::string whole = EncodeBmp(field);
    for (const std::string& bytes : {indexed, whole}) {
        const BytesFile full(bytes);
        SheetHeader header;
        ASSERT_EQ(GetBitmapInfo(full.file(), header), "");
        const BytesFile cut(bytes == whole ? bytes.substr(0, bytes.size() - 5 * static_cast<size_t>(header.rowSize) - 7)
                                           : bytes);
        RunState one;
        const std::string told = LoadSheet(one, cut.file(), header, static_cast<size_t>(header.rowSize));
        ASSERT_NE(told, "");
        for (const int32_t jobs : kJobCounts) {
            RunState many;
            many.jobs = jobs;
            EXPECT_EQ(LoadSheet(many, cut.file(), header, static_cast<size_t>(header.rowSize)), told)
                << jobs << " jobs";
        }
    }
}

}  // namespace
