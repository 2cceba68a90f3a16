// The whole program over the sample sheet: the transcript and every frame
// file, byte for byte, against the copies kept in tests/expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

// The frame file names in a folder, sorted.
std::vector<std::string> FrameNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "transcript.txt") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Expected(const std::string& run, const std::string& file) {
    return ReadFileBytes(SourcePath("tests/expected/" + run + "/" + file));
}

std::string SampleDir() {
    const std::string dir = MakeTempDir();
    WriteFileBytes(dir + "/sheet.bmp", ReadFileBytes(SourcePath("samples/sheet.bmp")));
    return dir;
}

void ExpectFrames(const std::string& dir, const std::string& run, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        EXPECT_EQ(ReadFileBytes(dir + "/Frames/" + name), Expected(run, name)) << run << " " << name;
    }
}

}  // namespace

TEST(FramesEndToEnd, SampleSheetAtTwoDistances) {
    // At 1 the sheet gives nine sprites; at 3 a sprite of three pieces
    // becomes one and the list has seven.
    const struct {
        const char* distance;
        const char* run;
        size_t frames;
    } cases[] = {{"1", "sample-d1", 9}, {"3", "sample-d3", 7}};
    for (const auto& c : cases) {
        const std::string dir = SampleDir();
        const ProgramResult result = RunZazoveVur(std::string("sheet.bmp\n") + c.distance + "\n", {dir, ""});
        EXPECT_EQ(result.status, 0) << c.run << "\n" << result.err;
        EXPECT_EQ(result.out, Expected(c.run, "transcript.txt")) << c.run;
        const std::vector<std::string> names = FrameNames(dir + "/Frames");
        EXPECT_EQ(names.size(), c.frames) << c.run;
        EXPECT_EQ(names, FrameNames(SourcePath(std::string("tests/expected/") + c.run))) << c.run;
        ExpectFrames(dir, c.run, names);
        fs::remove_all(dir);
    }
}

TEST(FramesEndToEnd, FailedFrameEndsWithStatusOneAndASecondRunReplacesTheFrames) {
    const std::string dir = SampleDir();
    fs::create_directories(dir + "/Frames/00001.bmp");
    const ProgramResult first = RunZazoveVur("sheet.bmp\n1\n", {dir, ""});
    EXPECT_EQ(first.status, 1);
    std::string transcript = Expected("sample-d1", "transcript.txt");
    const std::string line = "    Writing frame 00001...   ";
    transcript.replace(transcript.find(line + "Complete\n"), line.size() + 9,
                       line + "Failed (Could not write the file)\n");
    EXPECT_EQ(first.out, transcript);
    EXPECT_TRUE(fs::is_directory(dir + "/Frames/00001.bmp"));
    ExpectFrames(dir, "sample-d1", {"00000.bmp", "00002.bmp", "00008.bmp"});

    // At distance 3 the list is shorter: frames 0 to 6 are replaced, and the
    // first run's frames 7 and 8 stay as they were.
    fs::remove(dir + "/Frames/00001.bmp");
    const ProgramResult second = RunZazoveVur("sheet.bmp\n3\n", {dir, ""});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, Expected("sample-d3", "transcript.txt"));
    ExpectFrames(dir, "sample-d3", FrameNames(SourcePath("tests/expected/sample-d3")));
    ExpectFrames(dir, "sample-d1", {"00007.bmp", "00008.bmp"});
    fs::remove_all(dir);
}
