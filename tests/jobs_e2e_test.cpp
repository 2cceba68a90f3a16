// The same run on one thread and on eight: cutting sheets like the
// benchmark's (fields of sprites, single dots, large patterned blobs, a PNG)
// and a batch of them, the transcript, the messages, the exit status, every
// frame and the atlas come out byte for byte alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/png_builder.h"
#include "support/run_program.h"
#include "support/sheet_gen.h"

namespace fs = std::filesystem;

namespace {

// Every file below folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        files[relative] = entry.is_regular_file() ? ReadFileBytes(entry.path().string()) : "(folder)";
    }
    return files;
}

// The sheet as an 8-bit RGB PNG.
std::string EncodeRgbPng(const Sheet& sheet) {
    PngImage image;
    image.width = static_cast<uint32_t>(sheet.width);
    image.height = static_cast<uint32_t>(sheet.height);
    image.colourType = 2;
    for (const Rgb& pixel : sheet.pixels) image.samples.insert(image.samples.end(), {pixel.r, pixel.g, pixel.b});
    return EncodePng(image);
}

struct Fixture {
    std::string file;
    std::string bytes;
};

// Small forms of the benchmark's sheets (a quarter of that under valgrind).
std::vector<Fixture> BenchLikeSheets() {
    const int32_t s = UnderValgrind() ? 2 : 1;
    PatternLayout giants;
    giants.width = 320 / s;
    giants.height = 240 / s;
    giants.across = 4;
    giants.down = 3;
    giants.noisePerMille = 3;
    return {
        {"field.bmp", EncodeBmp(SpriteFieldSheet(11, 640 / s, 480 / s, 900 / s / s))},
        {"dots.bmp", EncodeBmp(DotSheet(12, 300 / s, 200 / s, 2500 / s / s))},
        {"giants.bmp", EncodeBmp(PatternSheet(13, giants))},
        {"field.png", EncodeRgbPng(SpriteFieldSheet(14, 400 / s, 300 / s, 400 / s / s))},
    };
}

struct Outcome {
    ProgramResult result;
    std::map<std::string, std::string> files;
};

// Runs the program with args and --jobs in a fresh folder holding the
// sheets, and takes every file the run left there besides them.
Outcome Cut(const std::vector<Fixture>& sheets, std::vector<std::string> args, const std::string& jobs) {
    const WorkDir work;
    for (const Fixture& sheet : sheets) {
        fs::create_directories(fs::path(work.path + "/" + sheet.file).parent_path());
        WriteFileBytes(work.path + "/" + sheet.file, sheet.bytes);
    }
    args.insert(args.begin(), {"--jobs", jobs});
    Outcome outcome;
    outcome.result = RunZazoveVur(args, "", {work.path, "", UnderValgrind() ? 600u : 60u});
    outcome.files = Files(work.path);
    for (const Fixture& sheet : sheets) outcome.files.erase(sheet.file);
    return outcome;
}

void ExpectSameRuns(const std::vector<Fixture>& sheets, const std::vector<std::string>& args,
                    const std::string& label) {
    const Outcome one = Cut(sheets, args, "1");
    const Outcome eight = Cut(sheets, args, "8");
    EXPECT_EQ(one.result.out, eight.result.out) << label;
    EXPECT_EQ(one.result.err, eight.result.err) << label;
    EXPECT_EQ(one.result.status, eight.result.status) << label;
    EXPECT_GT(one.files.size(), 2u) << label;
    // Compared name by name first, so that a difference names its file.
    ASSERT_EQ(one.files.size(), eight.files.size()) << label;
    for (auto a = one.files.begin(), b = eight.files.begin(); a != one.files.end(); ++a, ++b) {
        ASSERT_EQ(a->first, b->first) << label;
        EXPECT_TRUE(a->second == b->second) << label << ": " << a->first << " differs";
    }
}

}  // namespace

TEST(Jobs, EachSheetIsCutAlikeOnOneThreadAndOnEight) {
    struct Case {
        std::vector<std::string> args;  // before the sheet
    };
    const Case cases[] = {
        {{"-d", "1", "--atlas", "atlas.json"}},
        {{"-d", "3", "--atlas", "atlas.json", "--margin", "2", "--isolate"}},
        {{"-d", "0", "--atlas", "atlas.json", "--same-size", "--transparent"}},
    };
    for (const Fixture& sheet : BenchLikeSheets()) {
        for (const Case& c : cases) {
            std::vector<std::string> args = c.args;
            args.push_back(sheet.file);
            std::string label = sheet.file;
            for (const std::string& arg : c.args) label += " " + arg;
            ExpectSameRuns({sheet}, args, label);
        }
    }
}

// A batch, the sheets cut side by side on eight jobs: each sheet's
// transcript whole and in the order of the arguments, its messages too (a
// sheet that is missing and one with a frame that cannot be written among
// them), and the same files.
TEST(Jobs, ABatchIsCutAlikeOnOneThreadAndOnEight) {
    std::vector<Fixture> sheets = BenchLikeSheets();
    sheets.push_back({"blocked.bmp", sheets.front().bytes});
    std::vector<std::string> args = {"-o", "out", "--atlas", "{name}.json", "--preview", "{name}-preview.png"};
    for (const Fixture& sheet : sheets) args.push_back(sheet.file);
    args.insert(args.begin() + 8, "missing.bmp");
    // A folder where frame 3 of blocked.bmp goes.
    sheets.push_back({"out/blocked/00003.bmp/inside.txt", "in the way"});
    ExpectSameRuns(sheets, args, "batch");
}
