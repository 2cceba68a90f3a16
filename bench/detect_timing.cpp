// Times run scanning, run merging and box building on two large generated
// sheets at several distances, the best of three each.
//
//   bench_detect_timing [HEX]   times distance HEX only
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/list_layout.h"
#include "core/run_state.h"
#include "detect/stages.h"
#include "support/sheet_gen.h"

// Each repeat passes one RunState through three stages in a fixed order: the scan fills the pixel
// list, the merge reworks that list, and the build turns it into box records. Clock readings
// between the calls split the time by stage. A printed line gives one sheet at one distance, with
// the counts taken from the sizes left in the state.
int main(int argc, char** argv) {
    const char* only = argc > 1 ? argv[1] : nullptr;
    FILE* quiet = std::fopen("/dev/null", "w");
    struct Load {
        const char* name;
        Sheet sheet;
    };
    const Load loads[] = {
        {"8192x8192, 20000 sprites", SpriteFieldSheet(1, 8192, 8192, 20000)},
        {"4096x4096, 100000 dots", DotSheet(2, 4096, 4096, 100000)},
    };
    for (const Load& load : loads) {
        for (const int32_t distance : {0, 1, 5, 0x1A, 0x7FFFFFFF, -1}) {
            // An argument outside this list prints no timings; FFFFFFFF selects -1 through the
            // cast, and text that is not hex reads as 0.
            if (only != nullptr && distance != static_cast<int32_t>(std::strtoul(only, nullptr, 16))) continue;
            // The best of three, to see past other work on the machine.
            double best[3] = {1e9, 1e9, 1e9};
            int32_t scanned = 0, merged = 0, boxes = 0;
            for (int repeat = 0; repeat < 3; ++repeat) {
                // A fresh state each time, so no repeat starts from a list already merged.
                RunState run;
                run.Console = quiet;
                run.SpriteDistance = distance;
                PutSheet(run, load.sheet);
                using Clock = std::chrono::steady_clock;
                const auto t0 = Clock::now();
                FindSpriteCoordinates(run);
                const auto t1 = Clock::now();
                // Read before the merge, which changes the same field.
                scanned = run.PixelListSize;
                OrganiseCoordinatesOnX(run);
                const auto t2 = Clock::now();
                merged = run.PixelListSize;
                FindSpritePositions(run);
                const auto t3 = Clock::now();
                boxes = run.SpritePosSize / kSpritePosRecordBytes;
                const Clock::time_point marks[] = {t0, t1, t2, t3};
                // Each stage keeps its own minimum, so the three may come from different repeats.
                for (int i = 0; i < 3; ++i)
                    best[i] =
                        std::min(best[i], std::chrono::duration<double, std::milli>(marks[i + 1] - marks[i]).count());
            }
            const double megapixels = double(load.sheet.width) * load.sheet.height / 1e6;
            // The list holds 4-byte entries: two per run, one per row and one more. With 4096
            // rows, 16412 bytes are 4103 entries, less 4097 leaves 6, so 3 runs.
            std::printf(
                "%s, distance %X: scan %.1f ms (%d runs), merge %.1f ms (%d runs), build %.1f ms (%d boxes); "
                "%.2f ms per megapixel\n",
                load.name, static_cast<unsigned>(distance), best[0], (scanned / 4 - load.sheet.height - 1) / 2, best[1],
                (merged / 4 - load.sheet.height - 1) / 2, best[2], boxes, (best[0] + best[1] + best[2]) / megapixels);
        }
    }
    return 0;
}
