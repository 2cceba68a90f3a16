// The whole program when the disk or the memory lets it down: a frame that
// cannot be written is reported as failed and leaves no partial file, what
// was already there survives, and a sheet too large for memory ends the run
// with the memory message, the final prompt and exit status 1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/run_program.h"
#include "support/transcript.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUVAVO_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZUVAVO_UNDER_ASAN 1
#endif

namespace fs = std::filesystem;

namespace {

struct Box {
    int32_t x0, y0, x1, y1;
};

// Three sprites in one band, in reading order: a small one, a wide one of
// 29694 bytes as a frame, and a small one near the right edge.
const std::vector<Box> kBoxes = {{1, 1, 8, 8}, {20, 1, 279, 38}, {290, 5, 297, 10}};

Sheet ThreeSprites() {
    Sheet sheet(300, 40, {255, 255, 255});
    uint8_t shade = 0;
    for (const Box& b : kBoxes)
        for (int32_t y = b.y0; y <= b.y1; ++y)
            for (int32_t x = b.x0; x <= b.x1; ++x) sheet.at(x, y) = {shade++, uint8_t(x), uint8_t(y)};
    return sheet;
}

std::string ExpectedFrame(const Sheet& sheet, const Box& b) { return FrameBmp(sheet, b.x0, b.y0, b.x1, b.y1); }

// How the transcript ends when frame k is written where written[k] holds.
std::string Ending(const std::vector<bool>& written) { return FrameLines(written) + " -> Complete\n" + kFinal; }

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// What stands in the way of the frames, which frames still get written, and
// how to see that what stood there is untouched.
struct Obstacle {
    const char* name;
    void (*place)(const std::string& dir);
    bool (*untouched)(const std::string& dir);
    std::vector<bool> written;
};

TEST(OutputFaults, FramesThatCannotBeWrittenFailAndTheRunEndsWithStatusOne) {
    const Obstacle obstacles[] = {
        {"./Frames is a file",
         [](const std::string& dir) { WriteFileBytes(dir + "/Frames", "not a folder"); },
         [](const std::string& dir) { return ReadFileBytes(dir + "/Frames") == "not a folder"; },
         {false, false, false}},
        {"a folder at frame 1's path",
         [](const std::string& dir) {
             fs::create_directories(dir + "/Frames/00001.bmp/inside");
             WriteFileBytes(dir + "/Frames/00007.bmp", "an earlier run's frame");
         },
         [](const std::string& dir) {
             return fs::is_directory(dir + "/Frames/00001.bmp/inside") &&
                    ReadFileBytes(dir + "/Frames/00007.bmp") == "an earlier run's frame";
         },
         {true, false, true}},
        {"a FIFO at frame 1's path, with no reader: the run must not wait for one",
         [](const std::string& dir) {
             fs::create_directory(dir + "/Frames");
             ASSERT_EQ(mkfifo((dir + "/Frames/00001.bmp").c_str(), 0600), 0);
         },
         [](const std::string& dir) { return fs::is_fifo(dir + "/Frames/00001.bmp"); },
         {true, false, true}},
    };
    const Sheet sheet = ThreeSprites();
    for (const Obstacle& o : obstacles) {
        const WorkDir work;
        WriteFileBytes(work.path + "/sheet.bmp", EncodeBmp(sheet));
        o.place(work.path);
        const ProgramResult r = RunZazoveVur("sheet.bmp\n1\n", {work.path, ""});
        EXPECT_TRUE(EndsWith(r.out, Ending(o.written))) << o.name << "\n" << r.out;
        EXPECT_EQ(r.status, 1) << o.name;
        EXPECT_TRUE(o.untouched(work.path)) << o.name;
        for (size_t k = 0; k < o.written.size(); ++k) {
            if (!o.written[k]) continue;
            EXPECT_EQ(ReadFileBytes(work.path + "/Frames/" + FrameName(k)),
                      ExpectedFrame(sheet, kBoxes[k]))
                << o.name << " frame " << k;
        }
    }
}

// The file size limit stands for a disk that fills up: frame 1 (29694 bytes)
// runs into it part way, frames 0 and 2 are far below it.
TEST(OutputFaults, DiskFullMidFrameRemovesThatFrameOnly) {
    const WorkDir work;
    const Sheet sheet = ThreeSprites();
    WriteFileBytes(work.path + "/sheet.bmp", EncodeBmp(sheet));
    fs::create_directory(work.path + "/Frames");
    WriteFileBytes(work.path + "/Frames/00001.bmp", "frame 1 of an earlier run");
    WriteFileBytes(work.path + "/Frames/notes.txt", "kept");
    // 20 blocks: 10240 bytes in the shell's 512-byte blocks, 20480 in 1024s.
    // SIGXFSZ is left at its default: the program itself must not be killed
    // by the limit.
    const ProgramResult r = RunZazoveVur("sheet.bmp\n1\n", {work.path, "ulimit -f 20"});
    EXPECT_TRUE(EndsWith(r.out, Ending({true, false, true}))) << r.out;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFileBytes(work.path + "/Frames/00000.bmp"), ExpectedFrame(sheet, kBoxes[0]));
    EXPECT_FALSE(fs::exists(work.path + "/Frames/00001.bmp")) << "the partial frame is removed";
    EXPECT_EQ(ReadFileBytes(work.path + "/Frames/00002.bmp"), ExpectedFrame(sheet, kBoxes[2]));
    EXPECT_EQ(ReadFileBytes(work.path + "/Frames/notes.txt"), "kept");
}

// An 8000 x 8000 sheet needs 256 MB for Bitmap; the program gets 150 MB of
// address space, enough to start and read the header but not to load it.
TEST(OutputFaults, SheetTooLargeForMemoryEndsTheRunCleanly) {
#if defined(ZUVAVO_UNDER_ASAN)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    const WorkDir work;
    // The header of an 8000 x 8000 sheet, then its rows as a hole in the file.
    Sheet one(1, 1);
    std::string header = EncodeBmp(one).substr(0, 54);
    PutLe32(header, 18, 8000);
    PutLe32(header, 22, 8000);
    const off_t fileSize = 54 + off_t{8000} * 24000;
    PutLe32(header, 2, static_cast<uint32_t>(fileSize));
    const std::string path = work.path + "/big.bmp";
    WriteFileBytes(path, header);
    ASSERT_EQ(truncate(path.c_str(), fileSize), 0);

    const ProgramResult r = RunZazoveVur("big.bmp\n1\n", {work.path, "ulimit -v 150000"});
    EXPECT_EQ(r.out, kBanner + " Bitmap:  \"big.bmp\"\n" + kFinal);
    const std::string message = "Error: Could not reallocate memory\n";
    const size_t shown = r.err.find(message);
    ASSERT_NE(shown, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(message, shown + 1), std::string::npos) << "the message is shown once\n" << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(work.path + "/Frames"));
#endif
}
