// Sheets whose header declares far more pixels than the file holds: a few
// bytes of RLE codes or of deflated rows. Each is refused at its header by
// the pixel budget, before Bitmap takes any memory, and the budget is the
// run's own.
#include <gtest/gtest.h>

#include <string>

#include "core/run_state.h"
#include "sheet/sheet_loader.h"
#include "support/bmp_builder.h"
#include "support/bytes_file.h"
#include "support/hostile_files.h"

namespace {

std::string Load(RunState& run, const std::string& bytes) {
    const BytesFile sheet(bytes);
    return ReadSheet(run, sheet.file());
}

}  // namespace

TEST(HostileSheet, EachIsRefusedAtItsHeaderWithItsSizeAndTheBudget) {
    const std::string bmp = "the sprite sheet is not a usable bitmap (";
    const std::string png = "the sprite sheet is not a usable PNG image (";
    const std::string budget = " pixels pass the budget of 268435456 pixels; --max-pixels raises it)";
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"RLE8 of 23170 x 23170 in 1080 bytes", EmptyRle8Bmp(23170, 23170), bmp + "its 23170 x 23170" + budget},
        {"RLE8 of 1 x 536870910", EmptyRle8Bmp(1, 536870910), bmp + "its 1 x 536870910" + budget},
        {"1-bit PNG of 23170 x 23170", BlankPng(23170, 23170), png + "its 23170 x 23170" + budget},
        {"1-bit PNG of 1 x 536870910", BlankPng(1, 536870910), png + "its 1 x 536870910" + budget},
    };
    for (const Case& c : cases) {
        RunState run;
        EXPECT_EQ(Load(run, c.bytes), c.reason) << c.name;
        EXPECT_EQ(run.Bitmap, nullptr) << c.name << ": refused before Bitmap was sized";
    }
    EXPECT_EQ(EmptyRle8Bmp(23170, 23170).size(), 1080u);
}

// A budget set lower refuses a sheet just past it and takes one at it.
TEST(HostileSheet, TheBudgetIsTheRunsOwn) {
    const std::string sheet = EncodeBmp(Sheet(100, 30));
    struct Case {
        int64_t budget;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {2999, sheet,
         "the sprite sheet is not a usable 24-bit bitmap (its 100 x 30 pixels pass the budget of 2999 pixels; "
         "--max-pixels raises it)"},
        {3000, sheet, ""},
    };
    for (const Case& c : cases) {
        RunState run;
        run.PixelBudget = c.budget;
        EXPECT_EQ(Load(run, c.bytes), c.reason) << c.budget;
    }
}
