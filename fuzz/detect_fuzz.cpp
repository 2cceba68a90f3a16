// Fuzzes the fast detection stages against their literal forms in
// tests/reference/: both run on the same input, and after every stage the
// lists they leave must be the same bytes, sizes and cursors. The fast
// stages run a second time recording which entry holds each run of the
// input (core/run_owners.h): their lists must be the same again, and the
// owners those of the sets the literal forms carry. A difference aborts
// with the stage's name.
//
// The input, kept small so that the literal forms stay fast:
//   byte 0      the distance: 0 to 0x40 as itself, above that one of the
//               distances whose signed comparisons wrap; the top bit picks
//               the mode
//   sheet mode  byte 1 is the width less 1 (up to 64), then one byte a pixel,
//               row after row (at most 64 rows): the low two bits pick one of
//               four colours, one of which differs from the background only
//               in the byte the loader leaves 0. Scan, build straight on the
//               scanned runs, merge, build, fuse and order. The fast side's
//               scan runs in bands of rows on 1 to 8 threads, by the input's
//               size.
//   list mode   the run list itself, 5 bytes a run: a control byte (a
//               multiple of 6 closes the row first; the top bit shifts the
//               columns up by 16 bits, so that they wrap), then start and
//               end as signed 16-bit numbers (never a marker's word).
//               Build on the list as given, fuse and order. Run merging is
//               left to sheet mode: it counts on the gaps that the scan
//               leaves between runs, which such a list need not have.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/list_layout.h"
#include "core/run_owners.h"
#include "core/run_state.h"
#include "core/work_buffer.h"
#include "detect/stages.h"
#include "reference/reference_stages.h"

namespace {

constexpr int32_t kMaxSide = 64;
constexpr size_t kMaxRuns = 1024;
constexpr size_t kRunTokenBytes = 5;

FILE* g_console = nullptr;

int32_t Distance(uint8_t selector) {
    const int32_t wrapping[] = {0x7FFFFFFF, static_cast<int32_t>(0x80000000u), -1, -2, 0x100, 0x10000};
    const int32_t k = selector & 0x7F;
    return k <= 0x40 ? k : wrapping[(k - 0x41) % 6];
}

// The fast stages, the same recording owners, and the literal forms with
// their sets.
struct Pair {
    RunState fast, literal, recording;
    RunOwners owners;
    RunSets sets;
    explicit Pair(int32_t distance) {
        for (RunState* r : {&fast, &literal, &recording}) {
            r->Console = g_console;
            r->SpriteDistance = distance;
        }
        recording.Owners = &owners;
    }
};

void Put(char*& block, int32_t& size, int32_t& loc, const std::string& bytes) {
    size = static_cast<int32_t>(bytes.size());
    AdjustRam(&block, size);
    std::memcpy(block, bytes.data(), bytes.size());
    loc = 0;
}

std::string Bytes(const char* block, int32_t size) {
    return block == nullptr ? std::string("(null)") : std::string(block, static_cast<size_t>(size) + 1);
}

// Aborts unless both sides hold the same list.
void Same(const char* stage, const char* list, const char* a, int32_t aSize, int32_t aLoc, const char* b, int32_t bSize,
          int32_t bLoc) {
    if (aSize == bSize && aLoc == bLoc && Bytes(a, aSize) == Bytes(b, bSize)) return;
    std::fprintf(stderr, "detect_fuzz: after %s, %s differs: fast %d bytes (cursor %d), literal %d bytes (cursor %d)\n",
                 stage, list, aSize, aLoc, bSize, bLoc);
    std::abort();
}

// The runs of the input: of the scan, or of the list as given.
size_t g_runs = 0;

// Aborts unless the recorded owners are the literal sets turned round, and
// the recording stages left the fast stages' lists.
void SameOwners(const char* stage, const Pair& p) {
    const RunState& a = p.fast;
    const RunState& b = p.recording;
    Same(stage, "PixelList while recording", a.PixelList, a.PixelListSize, a.PixelListLoc, b.PixelList, b.PixelListSize,
         b.PixelListLoc);
    Same(stage, "SpritePos while recording", a.SpritePos, a.SpritePosSize, a.SpritePosLoc, b.SpritePos, b.SpritePosSize,
         b.SpritePosLoc);
    Same(stage, "Coordinate while recording", a.Coordinate, a.CoordinateSize, a.CoordinateLoc, b.Coordinate,
         b.CoordinateSize, b.CoordinateLoc);
    // Until a stage moves the runs, run k is entry k.
    std::vector<uint32_t> entries = p.owners.owner;
    if (entries.empty()) {
        for (uint32_t k = 0; k < g_runs; ++k) entries.push_back(k);
    }
    if (entries == EntryOfEachRun(p.sets, g_runs)) return;
    std::fprintf(stderr, "detect_fuzz: after %s, the owners of the %zu runs differ from the literal sets\n", stage,
                 g_runs);
    std::abort();
}

void SamePixelList(const char* stage, const Pair& p) {
    Same(stage, "PixelList", p.fast.PixelList, p.fast.PixelListSize, p.fast.PixelListLoc, p.literal.PixelList,
         p.literal.PixelListSize, p.literal.PixelListLoc);
}

void SameSpritePos(const char* stage, const Pair& p) {
    Same(stage, "SpritePos", p.fast.SpritePos, p.fast.SpritePosSize, p.fast.SpritePosLoc, p.literal.SpritePos,
         p.literal.SpritePosSize, p.literal.SpritePosLoc);
}

// The input's runs, each its own set.
RunSets EachRunItsOwn() {
    RunSets sets(g_runs);
    for (uint32_t k = 0; k < g_runs; ++k) sets[k] = {k};
    return sets;
}

// Build, fuse and order from the PixelList both sides hold.
void BuildFuseOrder(Pair& p) {
    FindSpritePositions(p.fast);
    FindSpritePositions(p.recording);
    ReferenceBoxBuildWithSets(p.literal, &p.sets);
    SameSpritePos("box building", p);
    SamePixelList("box building", p);
    SameOwners("box building", p);
    FuseSimilarSprites(p.fast);
    FuseSimilarSprites(p.recording);
    ReferenceBoxFusingWithSets(p.literal, &p.sets);
    SameSpritePos("box fusing", p);
    SameOwners("box fusing", p);
    PredictOrder(p.fast);
    PredictOrder(p.recording);
    ReferenceOrderPredictionWithSets(p.literal, &p.sets);
    SameOwners("order prediction", p);
    Same("order prediction", "Coordinate", p.fast.Coordinate, p.fast.CoordinateSize, p.fast.CoordinateLoc,
         p.literal.Coordinate, p.literal.CoordinateSize, p.literal.CoordinateLoc);
    Same("order prediction", "Order", p.fast.Order, p.fast.OrderSize, p.fast.OrderLoc, p.literal.Order,
         p.literal.OrderSize, p.literal.OrderLoc);
    SameSpritePos("order prediction", p);
}

void SheetMode(int32_t distance, const uint8_t* data, size_t size) {
    if (size < 2) return;
    const int32_t width = (data[0] % kMaxSide) + 1;
    const int32_t height = static_cast<int32_t>(std::min<size_t>((size - 1) / static_cast<size_t>(width), kMaxSide));
    if (height == 0) return;
    const uint8_t* pixels = data + 1;
    // (0, blue, green, red) as the loader stores a pixel; the last colour
    // differs from the first only in its leading byte.
    const char colours[4][4] = {{0, 10, 20, 30}, {0, 0, 0, static_cast<char>(200)}, {0, 10, 20, 31}, {1, 10, 20, 30}};
    std::string bitmap;
    for (int32_t k = 0; k < width * height; ++k) bitmap.append(colours[pixels[k] & 3], 4);

    Pair p(distance);
    for (RunState* r : {&p.fast, &p.literal, &p.recording}) {
        Put(r->Bitmap, r->BitmapSize, r->BitmapLoc, bitmap);
        r->BitmapLine = 4 * width;
    }
    // The fast side scans in bands of rows as small as one row, on up to 8
    // threads; the recording side on one, and both must leave the same list.
    p.fast.jobs = static_cast<int32_t>(size % 8) + 1;
    FindSpriteCoordinatesInBands(p.fast, 1);
    FindSpriteCoordinates(p.recording);
    ReferenceRunScanWithSets(p.literal, &p.sets);
    g_runs = p.sets.size();
    Same("run scan", "Palette", p.fast.Palette, p.fast.PaletteSize, 0, p.literal.Palette, p.literal.PaletteSize, 0);
    SamePixelList("run scan", p);
    if (p.fast.BitmapLoc != p.literal.BitmapLoc) {
        std::fprintf(stderr, "detect_fuzz: after run scan, BitmapLoc differs\n");
        std::abort();
    }
    {
        // Box building on rows that have not been merged: boxes meet several
        // runs of one row.
        Pair unmerged(distance);
        const std::string scanned(p.literal.PixelList, static_cast<size_t>(p.literal.PixelListSize));
        for (RunState* r : {&unmerged.fast, &unmerged.literal, &unmerged.recording})
            Put(r->PixelList, r->PixelListSize, r->PixelListLoc, scanned);
        unmerged.sets = EachRunItsOwn();
        BuildFuseOrder(unmerged);
    }
    OrganiseCoordinatesOnX(p.fast);
    OrganiseCoordinatesOnX(p.recording);
    ReferenceRunMergeWithSets(p.literal, &p.sets);
    SamePixelList("run merging", p);
    SameOwners("run merging", p);
    BuildFuseOrder(p);
}

void ListMode(int32_t distance, const uint8_t* data, size_t size) {
    std::string list;
    char word[kWordBytes];
    auto put = [&](int32_t value) {
        PutWord(word, value);
        list.append(word, sizeof word);
    };
    const size_t runs = std::min(size / kRunTokenBytes, kMaxRuns);
    for (size_t k = 0; k < runs; ++k) {
        const uint8_t* token = data + kRunTokenBytes * k;
        if (token[0] % 6 == 0) put(kRowEnd);
        const int shift = (token[0] & 0x80) ? 16 : 0;
        const auto start = static_cast<int16_t>((token[1] << 8) | token[2]);
        const auto end = static_cast<int16_t>((token[3] << 8) | token[4]);
        // A column never reads as a marker: the lists the run scan makes hold none.
        for (const int16_t column : {start, end}) {
            const auto value = static_cast<int32_t>(static_cast<uint32_t>(column) << shift);
            put(value == kRowEnd || value == kListEnd ? 0 : value);
        }
    }
    put(kRowEnd);
    put(kListEnd);

    Pair p(distance);
    for (RunState* r : {&p.fast, &p.literal, &p.recording}) Put(r->PixelList, r->PixelListSize, r->PixelListLoc, list);
    g_runs = runs;
    p.sets = EachRunItsOwn();
    BuildFuseOrder(p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_console = std::fopen("/dev/null", "w");
    if (g_console == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t distance = Distance(data[0]);
    try {
        if (data[0] & 0x80) {
            ListMode(distance, data + 1, size - 1);
        } else {
            SheetMode(distance, data + 1, size - 1);
        }
    } catch (const MemoryLost&) {
        std::abort();  // the lists here are small
    }
    return 0;
}
