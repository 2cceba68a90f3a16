// Fuzzes the whole cut. The input is a distance line, then the sheet's bytes:
//   "3\n" BM....
// The sheet is loaded as the program loads it, the five detection stages
// run, the report goes to /dev/null and the frames are written into a
// private scratch folder, named by its full path. Every box must lie inside the sheet, and with the
// boxes inside, every frame must be written.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/distance_check.h"
#include "core/list_layout.h"
#include "core/run_state.h"
#include "core/work_buffer.h"
#include "detect/stages.h"
#include "output/output.h"
#include "sheet/sheet_loader.h"
#include "sheet_file.h"

namespace {

// One input stays fast: larger sheets are passed over.
constexpr int64_t kMaxPixels = 1000000;
// Frames written per input; the writer's code is the same for every frame.
constexpr int32_t kMaxFrames = 64;

FILE* g_console = nullptr;
std::string g_scratch;

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
}

void CheckBoxes(const RunState& run, int32_t width, int32_t height) {
    if (run.CoordinateSize % kBoxRecordBytes != 0) std::abort();
    for (int32_t at = 0; at < run.CoordinateSize; at += kBoxRecordBytes) {
        const char* box = run.Coordinate + at;
        const int32_t xStart = GetWord(box + kXStartAt), xEnd = GetWord(box + kXEndAt);
        const int32_t yStart = GetWord(box + kYStartAt), yEnd = GetWord(box + kYEndAt);
        if (!(0 <= xStart && xStart <= xEnd && xEnd < width && 0 <= yStart && yStart <= yEnd && yEnd < height))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A scratch folder of our own for the frames, in memory where possible.
    // The working folder stays as it is: libFuzzer reads the corpus folders
    // and writes its -jobs logs by the paths it was given, after this.
    std::string base = "/dev/shm";
    struct stat st {};
    if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) base = "/tmp";
    std::string dir = base + "/zuvavo-cut-fuzz-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) std::abort();
    g_scratch = dir;
    std::atexit(RemoveScratch);
    g_console = std::fopen("/dev/null", "w");
    if (g_console == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const void* lineEnd = std::memchr(data, '\n', size);
    if (lineEnd == nullptr) return 0;
    const size_t lineSize = static_cast<size_t>(static_cast<const uint8_t*>(lineEnd) - data);
    const std::string distance(reinterpret_cast<const char*>(data), lineSize);
    const uint8_t* sheet = data + lineSize + 1;
    const size_t sheetSize = size - lineSize - 1;

    FuzzSheetFile file(sheet, sheetSize);
    SheetHeader header;
    if (!GetBitmapInfo(file.file(), header).empty()) return 0;
    if (int64_t{header.width} * header.rows > kMaxPixels) return 0;

    RunState run;
    run.Console = g_console;
    try {
        if (!LoadSheet(run, file.file(), header).empty()) {
            // Only palette indexes and RLE codes are refused after the header.
            if (header.coding == BmpCoding::Rgb24 || header.coding == BmpCoding::Masked) std::abort();
            return 0;
        }
        SpriteDistOk(run, distance);  // a line the dialog would refuse keeps the initial distance

        FindSpriteCoordinates(run);
        OrganiseCoordinatesOnX(run);
        FindSpritePositions(run);
        FuseSimilarSprites(run);
        PredictOrder(run);
        CheckBoxes(run, header.width, header.rows);
        ReportSprites(run);
        run.CoordinateSize = std::min(run.CoordinateSize, kBoxRecordBytes * kMaxFrames);
        FrameOutput output;
        output.folder = g_scratch + "/Frames";
        WriteFrames(run, output);
        if (run.FrameFailed) std::abort();  // a box inside the sheet always makes a frame
    } catch (const MemoryLost&) {
        return 0;
    }
    return 0;
}
