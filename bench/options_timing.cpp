// Times detection with the command line's background options beside
// detection without them, on sheets read from files (bench/run.sh's M and
// L), and the grid's cut of the same sheet. One process, the sheet loaded
// once; every round runs each variant once, in turn, so that all of them
// see the same machine; the median of the rounds is printed.
//
//   bench_options_timing [--rounds=N] [--distance=HEX] [--grid=WxH] SHEET...
//
// Detection is choosing the background (for auto) and the five stages, from
// Bitmap to Coordinate. Each variant's line gives its median in ms, the
// ratio to the variant without options and the boxes found.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/background.h"
#include "core/list_layout.h"
#include "core/run_state.h"
#include "detect/grid_cut.h"
#include "detect/stages.h"
#include "sheet/sheet_loader.h"
#include "system/file_access.h"

namespace {

struct Variant {
    std::string name;
    BackgroundRule rule;
    bool grid = false;
};

void ReleaseLists(RunState& r) {
    ReleaseBuffer(r.Palette, r.PaletteSize);
    ReleaseBuffer(r.PixelList, r.PixelListSize, r.PixelListLoc);
    ReleaseBuffer(r.SpritePos, r.SpritePosSize, r.SpritePosLoc);
    ReleaseBuffer(r.Order, r.OrderSize, r.OrderLoc);
    ReleaseBuffer(r.Coordinate, r.CoordinateSize, r.CoordinateLoc);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    int32_t distance = 1;
    GridLayout grid;
    grid.cellWidth = grid.cellHeight = 64;
    std::vector<std::string> sheets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--distance=", 0) == 0) {
            distance = static_cast<int32_t>(std::strtoul(arg.c_str() + 11, nullptr, 16));
        } else if (arg.rfind("--grid=", 0) == 0 &&
                   std::sscanf(arg.c_str() + 7, "%dx%d", &grid.cellWidth, &grid.cellHeight) == 2) {
        } else {
            sheets.push_back(arg);
        }
    }
    if (sheets.empty()) {
        std::fprintf(stderr, "usage: bench_options_timing [--rounds=N] [--distance=HEX] [--grid=WxH] SHEET...\n");
        return 2;
    }
    std::vector<Variant> variants(6);
    variants[0].name = "no option";
    variants[1].name = "--tolerance 40";
    variants[1].rule.tolerance = 40;
    variants[2].name = "--alpha-threshold 32";
    variants[2].rule.alphaThreshold = 32;
    variants[3].name = "--tolerance 40 --alpha-threshold 128";
    variants[3].rule.tolerance = 40;
    variants[3].rule.alphaThreshold = 128;
    variants[4].name = "--background auto";
    variants[4].rule.pick = BackgroundPick::Auto;
    variants[5].name = "--grid " + std::to_string(grid.cellWidth) + "x" + std::to_string(grid.cellHeight);
    variants[5].grid = true;

    FILE* quiet = std::fopen("/dev/null", "w");
    for (const std::string& sheet : sheets) {
        RunState run;
        run.Console = quiet;
        run.SpriteDistance = distance;
        ReadOnlyFile file;
        std::string reason;
        if (file.Open(sheet, reason)) reason = ReadSheet(run, file);
        if (!reason.empty()) {
            std::fprintf(stderr, "bench_options_timing: %s: %s\n", sheet.c_str(), reason.c_str());
            return 1;
        }
        std::vector<std::vector<double>> times(variants.size());
        std::vector<int32_t> boxes(variants.size());
        for (int round = 0; round < rounds; ++round) {
            for (size_t v = 0; v < variants.size(); ++v) {
                ReleaseLists(run);
                run.Background = variants[v].rule;
                using Clock = std::chrono::steady_clock;
                const auto start = Clock::now();
                ChooseBackground(run);
                if (variants[v].grid) {
                    CutGrid(run, grid);
                } else {
                    FindSpriteCoordinates(run);
                    OrganiseCoordinatesOnX(run);
                    FindSpritePositions(run);
                    FuseSimilarSprites(run);
                    PredictOrder(run);
                }
                times[v].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                boxes[v] = run.CoordinateSize / kBoxRecordBytes;
            }
        }
        std::printf("%s, %d x %d, distance %X, %d rounds (median ms; ratio to no option; boxes):\n", sheet.c_str(),
                    run.SheetWidth(), run.SheetHeight(), static_cast<unsigned>(distance), rounds);
        const double plain = Median(times[0]);
        for (size_t v = 0; v < variants.size(); ++v) {
            const double median = Median(times[v]);
            std::printf("  %-38s %8.2f  %5.2f  %d%s\n", variants[v].name.c_str(), median, median / plain, boxes[v],
                        variants[v].grid ? " cells with sprite pixels" : "");
        }
    }
    return 0;
}
