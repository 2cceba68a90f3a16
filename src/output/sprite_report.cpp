#include <cstdio>

#include "core/box_list.h"
#include "output/output.h"

// "%.4d" is "%0.4d" without the zero flag, which printf ignores beside a
// precision anyway: at least four digits, zero-filled, wider numbers in full.
void ReportSprites(const RunState& run) {
    std::fputs("\n", run.Console);
    int32_t count = 0;
    for (const FrameBox box : BoxList(run)) {
        ++count;
        std::fprintf(run.Console, "  Sprite: %.4d   X Start %.4d X End %.4d\n", count, box.xStart, box.xEnd);
        std::fprintf(run.Console, "                 Y Start %.4d Y End %.4d\n", box.yStart, box.yEnd);
    }
    const unsigned int distance = static_cast<unsigned int>(run.SpriteDistance);
    if (count == 1) {
        std::fprintf(run.Console, "\n -> Only 1 Sprite was found at a seperation distance of %X (Hex) pixels\n",
                     distance);
    } else {
        std::fprintf(run.Console, "\n -> %d Sprites were found at a seperation distance of %X (Hex) pixels\n", count,
                     distance);
    }
}
