// The sprite report, the frame names and the frame files.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/box_list.h"
#include "core/file_chunk.h"
#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "output/output.h"
#include "support/bmp_builder.h"
#include "support/bytes_file.h"
#include "support/console_capture.h"
#include "support/transcript.h"
#include "system/file_access.h"

namespace {

namespace fs = std::filesystem;

// Both ends are inclusive: {1, 1, 2, 2} is the single pixel at column 1, row 2, and a width is
// xEnd - xStart + 1.
struct Box {
    int32_t xStart, xEnd, yStart, yEnd;
};

// Puts the sheet into run.Bitmap as the loader leaves it: 0, blue, green,
// red per pixel, top row first.
void LoadPixels(RunState& run, const Sheet& sheet) {
    // Rows follow each other without padding, so pixel (1, 2) of a sheet 3 wide lies at 2 * 12 + 4
    // = 28.
    run.BitmapLine = 4 * sheet.width;
    run.BitmapSize = run.BitmapLine * sheet.height;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    for (int32_t y = 0; y < sheet.height; ++y) {
        for (int32_t x = 0; x < sheet.width; ++x) {
            char* p = run.Bitmap + y * run.BitmapLine + 4 * x;
            p[0] = 0;
            p[1] = static_cast<char>(sheet.at(x, y).b);
            p[2] = static_cast<char>(sheet.at(x, y).g);
            p[3] = static_cast<char>(sheet.at(x, y).r);
        }
    }
}

void SetBoxes(RunState& run, const std::vector<Box>& boxes) {
    // The block must have its full length before the words go in. WriteWord moves loc on by
    // itself, so the order of the four calls below is the layout of a record.
    run.CoordinateSize = static_cast<int32_t>(kBoxRecordBytes * boxes.size());
    AdjustRam(&run.Coordinate, run.CoordinateSize);
    int32_t loc = 0;
    for (const Box& box : boxes) {
        WriteWord(run.Coordinate, loc, box.xStart);
        WriteWord(run.Coordinate, loc, box.xEnd);
        WriteWord(run.Coordinate, loc, box.yStart);
        WriteWord(run.Coordinate, loc, box.yEnd);
    }
    run.CoordinateLoc = 8;  // wherever the stage before left it
}

// A sheet whose every pixel differs from its neighbours in all three bytes.
Sheet PatternSheet(int32_t width, int32_t height, uint8_t seed = 0) {
    Sheet sheet(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Rgb takes its bytes as blue, green, red. The casts wrap modulo 256, and the seed
            // shifts each byte by the same amount, so sheets of two different seeds differ at each
            // pixel.
            sheet.at(x, y) = Rgb{static_cast<uint8_t>(x * 7 + y * 3 + seed), static_cast<uint8_t>(y * 11 + x + seed),
                                 static_cast<uint8_t>(x * y + 5 + seed)};
        }
    }
    return sheet;
}

std::string ExpectedFrame(const Sheet& sheet, const Box& box) {
    // FrameBmp takes both starts before both ends, while Box pairs start and end by axis.
    return FrameBmp(sheet, box.xStart, box.yStart, box.xEnd, box.yEnd);
}

std::string Report(RunState& run) {
    ConsoleCapture console(run);
    ReportSprites(run);
    return console.Text();
}

// What a run of the writer left. Where the writer runs in a child process it works on a copy of
// the RunState, so FrameFailed has to come back through the exit status and the caller's own run
// stays unchanged.
struct WriterResult {
    std::string console;
    bool frameFailed = false;
};

#if defined(_WIN32)
// Runs WriteFrames with dir as the working directory for as long, then
// goes back to the test's own.
WriterResult RunWriter(RunState& run, const std::string& dir) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    WriterResult result;
    {
        ConsoleCapture console(run);
        // An exception must not leave this function, or the working directory would stay changed
        // for the tests that follow.
        try {
            WriteFrames(run);
        } catch (...) {
            ADD_FAILURE() << "the frame writer threw";
        }
        result.console = console.Text();
    }
    fs::current_path(before);
    result.frameFailed = run.FrameFailed;
    return result;
}
#else
// Runs WriteFrames in a child process whose working directory is dir, so
// that the test's own stays as it is. A fileSizeLimit above 0 caps the size
// of every file the child writes, with SIGXFSZ ignored, so that a write past
// the cap fails with EFBIG.
WriterResult RunWriter(RunState& run, const std::string& dir, rlim_t fileSizeLimit = 0) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    // Empties the stdio buffers first, or the child would inherit a copy of text that the parent
    // has yet to write.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(pipeFds[0]);
        // _exit ends the child without running the destructors and exit handlers that belong to
        // the test process. Codes 20 to 22 tell which step failed; 0 and 1 are kept for the
        // writer's own result.
        if (chdir(dir.c_str()) != 0) _exit(20);
        if (fileSizeLimit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(21);
        }
        run.Console = fdopen(pipeFds[1], "w");
        try {
            WriteFrames(run);
        } catch (...) {
            _exit(22);
        }
        // _exit does not flush stdio, so buffered console text reaches the pipe through this
        // fclose.
        std::fclose(run.Console);
        _exit(run.FrameFailed ? 1 : 0);
    }
    // While the parent held the write end open, read would never see the end of the pipe and the
    // loop below would hang.
    close(pipeFds[1]);
    WriterResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.console.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    // The wait comes after the pipe is drained: a child whose output filled the pipe would block,
    // and a wait placed before the reads would never return.
    waitpid(pid, &status, 0);
    // A signal or a code above 1 means that the run itself broke down, which fails the test and is
    // not reported as a failed frame.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        ADD_FAILURE() << "writer child ended with status " << status;
    }
    result.frameFailed = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    return result;
}
#endif

// ---------------------------------------------------------------- naming

TEST(FrameNaming, NamesCarryFiveDigitsThenEveryDigit) {
    const struct {
        int32_t frame;
        const char* name;
    } cases[] = {
        {0, "./Frames/00000.bmp"},
        {7, "./Frames/00007.bmp"},
        {42, "./Frames/00042.bmp"},
        {2000, "./Frames/02000.bmp"},
        {10000, "./Frames/10000.bmp"},
        {12345, "./Frames/12345.bmp"},
        {54321, "./Frames/54321.bmp"},
        {99999, "./Frames/99999.bmp"},
        {100000, "./Frames/100000.bmp"},
        {1234567, "./Frames/1234567.bmp"},
        {INT32_MAX, "./Frames/2147483647.bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameFileName(c.frame, ".bmp"), c.name) << c.frame;
    EXPECT_EQ(FrameFileName(42, ".png"), "./Frames/00042.png");
}

// HexDec puts each decimal digit in four bits, so 1234 becomes 0x1234. Eight digits fill the 32
// bits; from 100000000 on the result stays at 0x99999999.
TEST(FrameNaming, HexDecPacksDecimalDigits) {
    const struct {
        unsigned int n;
        uint32_t packed;
    } cases[] = {
        {0, 0},
        {9, 0x9},
        {10, 0x10},
        {1234, 0x1234},
        {90817263, 0x90817263},
        {99999999, 0x99999999},
        {100000000, 0x99999999},
        {4294967295u, 0x99999999},
    };
    for (const auto& c : cases) EXPECT_EQ(HexDec(c.n), c.packed) << c.n;
}

TEST(FrameNaming, GetASCIIUsesTheLowFourBits) {
    // Bits above the low four are ignored, the sign included: 0x1F and -1 both leave 15, which is
    // F.
    const struct {
        int n;
        char digit;
    } cases[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {15, 'F'}, {0x1F, 'F'}, {0x10, '0'}, {-1, 'F'}, {0x7FFFFFF3, '3'}};
    for (const auto& c : cases) EXPECT_EQ(GetASCII(c.n), c.digit) << c.n;
}

// ---------------------------------------------------------------- box list

TEST(BoxList, ReadsTheRecordsInPlaceAndMovesNoCursor) {
    RunState run;
    const std::vector<Box> boxes = {{5, 30, 4, 18}, {-1, INT32_MAX, INT32_MIN, 0}, {70, 90, 10, 22}};
    SetBoxes(run, boxes);
    // A part record behind the last one is no box.
    run.CoordinateSize += 12;
    AdjustRam(&run.Coordinate, run.CoordinateSize);
    // Built after the resize, which can move the block. The size is now 3 * 16 + 12 = 60, and just
    // whole records of 16 bytes count, so the list still has 3.
    const BoxList list(run);
    ASSERT_EQ(list.size(), boxes.size());
    size_t i = 0;
    for (const FrameBox box : list) {
        const Box& want = boxes[i];
        EXPECT_EQ(box.xStart, want.xStart) << i;
        EXPECT_EQ(box.xEnd, want.xEnd) << i;
        EXPECT_EQ(box.yStart, want.yStart) << i;
        EXPECT_EQ(box.yEnd, want.yEnd) << i;
        EXPECT_EQ(list[i].xEnd, want.xEnd) << i;
        ++i;
    }
    EXPECT_EQ(i, boxes.size());
    Report(run);
    EXPECT_EQ(run.CoordinateLoc, 8) << "reading the boxes moves no cursor";

    RunState none;
    EXPECT_TRUE(BoxList(none).empty());
}

// The largest frame counts only the boxes that are cut into frames.
TEST(BoxList, LargestBoxLeavesOutTheBoxesOutsideTheSheet) {
    RunState run;
    LoadPixels(run, PatternSheet(6, 5));
    // Width and height are found apart: in the second case 3 comes from {1, 3, 0, 1} and 4 from
    // {5, 5, 1, 4}, while the boxes that reach column 6 or row 5 are left out. INT32_MIN to
    // INT32_MAX spans 4294967296 columns, which 32-bit arithmetic could not give.
    const struct {
        std::vector<Box> boxes;
        int64_t width, height;
    } cases[] = {
        {{{0, 6, 0, 0}, {0, 0, 0, 5}, {-1, 2, 0, 0}, {3, 2, 0, 0}, {INT32_MIN, INT32_MAX, 0, 0}}, 0, 0},
        {{{0, 6, 0, 0}, {1, 3, 0, 1}, {0, 0, 0, 5}, {5, 5, 1, 4}}, 3, 4},
        {{{0, 5, 0, 4}}, 6, 5},
    };
    for (const auto& c : cases) {
        SetBoxes(run, c.boxes);
        const LargestBox largest = FindLargestBox(run);
        EXPECT_EQ(largest.width, c.width) << c.boxes.size() << " boxes";
        EXPECT_EQ(largest.height, c.height) << c.boxes.size() << " boxes";
    }
}

// ---------------------------------------------------------------- report

TEST(SpriteReport, CountLineFormsAndDistanceInHex) {
    // A count of 1 takes the singular wording; 0 and 2 share the plural. The distance prints as an
    // unsigned 32-bit word, so 26 comes out as 1A and -1 as FFFFFFFF.
    const struct {
        size_t boxes;
        int32_t distance;
        const char* countLine;
    } cases[] = {
        {0, 1, "\n -> 0 Sprites were found at a seperation distance of 1 (Hex) pixels\n"},
        {1, 26, "\n -> Only 1 Sprite was found at a seperation distance of 1A (Hex) pixels\n"},
        {2, 255, "\n -> 2 Sprites were found at a seperation distance of FF (Hex) pixels\n"},
        {0, -1, "\n -> 0 Sprites were found at a seperation distance of FFFFFFFF (Hex) pixels\n"},
        {1, INT32_MIN, "\n -> Only 1 Sprite was found at a seperation distance of 80000000 (Hex) pixels\n"},
    };
    for (const auto& c : cases) {
        RunState run;
        run.SpriteDistance = c.distance;
        SetBoxes(run, std::vector<Box>(c.boxes, Box{1, 2, 3, 4}));
        std::string expected = "\n";
        // Sprites count from 1 in the report, while frame files count from 0. The fixed 000 prefix
        // holds for up to 9 boxes.
        for (size_t i = 1; i <= c.boxes; ++i) {
            expected += "  Sprite: 000" + std::to_string(i) + "   X Start 0001 X End 0002\n";
            expected += "                 Y Start 0003 Y End 0004\n";
        }
        EXPECT_EQ(Report(run), expected + c.countLine) << c.boxes << " boxes, distance " << c.distance;
    }
}

TEST(SpriteReport, ListsBoxesInOrderAndLeavesTheListAlone) {
    RunState run;
    SetBoxes(run, {{5, 30, 4, 18}, {40, 55, 2, 20}, {70, 90, 10, 22}, {0, 15, 30, 45}, {60, 66, 20, 40}});
    const std::string before(run.Coordinate, static_cast<size_t>(run.CoordinateSize));
    EXPECT_EQ(Report(run),
              "\n"
              "  Sprite: 0001   X Start 0005 X End 0030\n"
              "                 Y Start 0004 Y End 0018\n"
              "  Sprite: 0002   X Start 0040 X End 0055\n"
              "                 Y Start 0002 Y End 0020\n"
              "  Sprite: 0003   X Start 0070 X End 0090\n"
              "                 Y Start 0010 Y End 0022\n"
              "  Sprite: 0004   X Start 0000 X End 0015\n"
              "                 Y Start 0030 Y End 0045\n"
              "  Sprite: 0005   X Start 0060 X End 0066\n"
              "                 Y Start 0020 Y End 0040\n"
              "\n"
              " -> 5 Sprites were found at a seperation distance of 1 (Hex) pixels\n");
    // Five records of 16 bytes. This is an ASSERT because the next line reads 80 bytes from the
    // block.
    ASSERT_EQ(run.CoordinateSize, 80);
    EXPECT_EQ(std::string(run.Coordinate, 80), before);
}

TEST(SpriteReport, WideNumbersPrintInFull) {
    RunState run;
    std::vector<Box> boxes(10000, Box{0, 0, 0, 0});
    boxes.back() = Box{12345, 123456, 99999, 2000000};
    SetBoxes(run, boxes);
    const std::string report = Report(run);
    EXPECT_NE(report.find("  Sprite: 9999   X Start 0000 X End 0000\n"), std::string::npos);
    EXPECT_NE(report.find("  Sprite: 10000   X Start 12345 X End 123456\n"
                          "                 Y Start 99999 Y End 2000000\n"
                          "\n -> 10000 Sprites were found"),
              std::string::npos);
}

// ---------------------------------------------------------------- frame files

class FrameWriter : public ::testing::Test {
protected:
    std::string Frame(const char* name) const { return dir_ + "/Frames/" + name; }
    std::string FrameBytes(const char* name) const { return ReadFileBytes(Frame(name)); }

    // folder_ must stay above dir_: members are initialised in the order of their declaration, and
    // dir_ reads folder_. gtest builds a new fixture for each test, so each starts with a folder
    // of its own.
    const TempFolder folder_;
    const std::string dir_ = folder_.path();
};

// The file header takes 14 bytes, the info header 40 and the single row 4, its 3 colour bytes and
// one of padding: 58 together.
TEST_F(FrameWriter, OnePixelFrameIs58Bytes) {
    RunState run;
    Sheet sheet(3, 3, Rgb{1, 2, 3});
    sheet.at(1, 2) = Rgb{0x10, 0x20, 0x30};  // colour bytes 10 20 30 in file order
    LoadPixels(run, sheet);
    SetBoxes(run, {{1, 1, 2, 2}});
    const WriterResult result = RunWriter(run, dir_);
    EXPECT_EQ(result.console, FrameLines({true}));
    EXPECT_FALSE(result.frameFailed);
    const unsigned char expected[58] = {
        'B',  'M',  58,   0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                     // file header
        40,   0,    0,    0, 1, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,  // size, w, h, planes, bits, BI_RGB
        4,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  // image size, the rest 0
        0x10, 0x20, 0x30, 0,                                                    // the pixel and its padding
    };
    EXPECT_EQ(FrameBytes("00000.bmp"), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST_F(FrameWriter, TwoByTwoFrameIs70BytesBottomRowFirst) {
    RunState run;
    // The border colour 9 would show up in the frame if the cut were off by a column or row. Two
    // pixels take 6 bytes, padded to 8, so the file has 54 + 2 * 8 = 70.
    Sheet sheet(4, 4, Rgb{9, 9, 9});
    sheet.at(1, 1) = Rgb{0x11, 0x12, 0x13};
    sheet.at(2, 1) = Rgb{0x21, 0x22, 0x23};
    sheet.at(1, 2) = Rgb{0x31, 0x32, 0x33};
    sheet.at(2, 2) = Rgb{0x41, 0x42, 0x43};
    LoadPixels(run, sheet);
    SetBoxes(run, {{1, 2, 1, 2}});
    RunWriter(run, dir_);
    // A row of the table per part of the file.
    // clang-format off
    const unsigned char expected[70] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
        16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x31, 0x32, 0x33, 0x41, 0x42, 0x43, 0, 0,  // bottom row of the box (y 2)
        0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0, 0,  // top row (y 1)
    };
    // clang-format on
    EXPECT_EQ(FrameBytes("00000.bmp"), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST_F(FrameWriter, RowsArePaddedToAMultipleOfFour) {
    const struct {
        int32_t width;
        uint32_t rowBytes;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
    RunState run;
    const Sheet sheet = PatternSheet(9, 4);
    LoadPixels(run, sheet);
    std::vector<Box> boxes;
    // xEnd is inclusive, so columns 2 to 1 + width hold width pixels: 2 to 6 for width 5, whose 15
    // bytes a row are padded to 16. Rows 1 to 3 are the three rows counted below.
    for (const auto& c : cases) boxes.push_back({2, 1 + c.width, 1, 3});
    SetBoxes(run, boxes);
    RunWriter(run, dir_);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const std::string bytes = FrameBytes(FrameName(i).c_str());
        EXPECT_EQ(bytes.size(), 54 + 3 * cases[i].rowBytes) << "width " << cases[i].width;
        // Offset 34 is the image size field, 20 bytes into the info header that follows the
        // 14-byte file header; it counts the padding.
        EXPECT_EQ(GetLe32(bytes, 34), 3 * cases[i].rowBytes) << "width " << cases[i].width;
        EXPECT_EQ(bytes, ExpectedFrame(sheet, boxes[i])) << "width " << cases[i].width;
    }
}

TEST_F(FrameWriter, FrameLargerThanOneWriteAndBoxesOnTheSheetEdges) {
    // 701 x 600 pixels: 1.26 MB, with rows that straddle the writer's chunks.
    RunState run;
    // A row of 701 pixels takes 2103 bytes, padded to 2104. 1 MiB is no whole number of such rows,
    // so the end of a chunk falls inside one.
    const Sheet sheet = PatternSheet(703, 602);
    LoadPixels(run, sheet);
    // The last three boxes touch the sheet's limits: the top row, the last column and the whole
    // sheet. A bounds check that is too strict by one would refuse them.
    const std::vector<Box> boxes = {{1, 701, 1, 600}, {0, 702, 0, 0}, {702, 702, 0, 601}, {0, 702, 0, 601}};
    SetBoxes(run, boxes);
    const WriterResult result = RunWriter(run, dir_);
    EXPECT_EQ(result.console, FrameLines({true, true, true, true}));
    EXPECT_EQ(FrameBytes("00000.bmp"), ExpectedFrame(sheet, boxes[0]));
    EXPECT_EQ(FrameBytes("00001.bmp"), ExpectedFrame(sheet, boxes[1]));
    EXPECT_EQ(FrameBytes("00002.bmp"), ExpectedFrame(sheet, boxes[2]));
    EXPECT_EQ(FrameBytes("00003.bmp"), ExpectedFrame(sheet, boxes[3]));
}

TEST_F(FrameWriter, EmptyListStillMakesTheFolder) {
    RunState run;
    LoadPixels(run, PatternSheet(4, 4));
    SetBoxes(run, {});
    const WriterResult result = RunWriter(run, dir_);
    EXPECT_EQ(result.console, FrameLines({}));
    EXPECT_FALSE(result.frameFailed);
    EXPECT_TRUE(fs::is_directory(dir_ + "/Frames"));
    EXPECT_TRUE(fs::is_empty(dir_ + "/Frames"));
}

TEST_F(FrameWriter, FrameThatCannotBeCreatedUsesUpItsNumber) {
    RunState run;
    const Sheet sheet = PatternSheet(8, 8);
    LoadPixels(run, sheet);
    const std::vector<Box> boxes = {{0, 2, 0, 2}, {3, 5, 1, 4}, {1, 7, 5, 7}};
    SetBoxes(run, boxes);
    fs::create_directories(Frame("00001.bmp"));  // a directory stands where frame 1 goes
    const WriterResult result = RunWriter(run, dir_);
    // FrameLines takes one flag a box. The failure in the middle neither stops the run nor shifts
    // the numbering: the third box still goes to 00002.bmp, yet the run as a whole counts as
    // failed.
    EXPECT_EQ(result.console, FrameLines({true, false, true}));
    EXPECT_TRUE(result.frameFailed);
    EXPECT_TRUE(fs::is_directory(Frame("00001.bmp")));
    EXPECT_EQ(FrameBytes("00000.bmp"), ExpectedFrame(sheet, boxes[0]));
    EXPECT_EQ(FrameBytes("00002.bmp"), ExpectedFrame(sheet, boxes[2]));
}

TEST_F(FrameWriter, FramesFolderThatIsAFileFailsEveryFrame) {
    RunState run;
    LoadPixels(run, PatternSheet(8, 8));
    SetBoxes(run, {{0, 2, 0, 2}, {3, 5, 1, 4}});
    // With a file under the folder's name no frame can be created; the writer must still report
    // each box as failed and leave that file's bytes alone.
    WriteFileBytes(dir_ + "/Frames", "not a folder");
    const WriterResult result = RunWriter(run, dir_);
    EXPECT_EQ(result.console, FrameLines({false, false}));
    EXPECT_TRUE(result.frameFailed);
    EXPECT_EQ(ReadFileBytes(dir_ + "/Frames"), "not a folder");
}

#if !defined(_WIN32)
// A file-size limit makes the write fail; Windows has none.
TEST_F(FrameWriter, WriteThatFailsMidFrameRemovesThePartialFile) {
    RunState run;
    const Sheet sheet = PatternSheet(703, 602);
    LoadPixels(run, sheet);
    // Frame 1 is 1.26 MB: its first chunk of 1 MiB goes out whole, the rest
    // runs into the file size limit.
    const std::vector<Box> boxes = {{0, 9, 0, 9}, {1, 701, 1, 600}, {5, 20, 3, 40}};
    SetBoxes(run, boxes);
    // The cap of 1048576 + 5000 = 1053576 bytes holds for one file, not for the run. Frame 1 needs
    // 1262454, while frame 2 takes 54 + 38 * 48 = 1878 and is still written after the failure.
    const WriterResult result = RunWriter(run, dir_, rlim_t{kFileChunkBytes} + 5000);
    EXPECT_EQ(result.console, FrameLines({true, false, true}));
    EXPECT_TRUE(result.frameFailed);
    EXPECT_FALSE(fs::exists(Frame("00001.bmp")));
    EXPECT_EQ(FrameBytes("00000.bmp"), ExpectedFrame(sheet, boxes[0]));
    EXPECT_EQ(FrameBytes("00002.bmp"), ExpectedFrame(sheet, boxes[2]));
}
#endif

TEST_F(FrameWriter, BoxOutsideTheSheetIsAFailedFrame) {
    RunState run;
    // The sheet has columns 0 to 5 and rows 0 to 4. A box that reaches beyond them is refused
    // whole and not clipped to the part that fits.
    const Sheet sheet = PatternSheet(6, 5);
    LoadPixels(run, sheet);
    const std::vector<Box> boxes = {
        {0, 6, 0, 4},   // one column past the right edge
        {0, 5, 0, 5},   // one row past the bottom
        {-1, 2, 0, 1},  // left of the sheet
        {0, 1, -3, 1},  // above the sheet
        {3, 2, 0, 1},   // ends before it starts
        {0, 1, 4, 3},
        {INT32_MIN, INT32_MAX, 0, 0},  // as wide as a word can say
        {0, 0, INT32_MAX, INT32_MAX},
        {0, 5, 0, 4},  // the whole sheet, which is fine
    };
    SetBoxes(run, boxes);
    const WriterResult result = RunWriter(run, dir_);
    std::vector<bool> complete(boxes.size(), false);
    complete.back() = true;
    EXPECT_EQ(result.console, FrameLines(complete));
    EXPECT_TRUE(result.frameFailed);
    // Refused boxes may leave neither a frame nor a temporary file. The good box is the ninth, and
    // the eight before it used up the numbers 0 to 7, so its file is 00008.bmp.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/Frames"), fs::directory_iterator{}), 1);
    EXPECT_EQ(FrameBytes("00008.bmp"), ExpectedFrame(sheet, boxes.back()));
}

TEST_F(FrameWriter, SecondRunReplacesTheFramesOfTheFirst) {
    RunState first;
    LoadPixels(first, PatternSheet(40, 30, 0));
    SetBoxes(first, {{0, 39, 0, 29}, {0, 9, 0, 9}, {10, 19, 10, 19}});
    EXPECT_EQ(RunWriter(first, dir_).console, FrameLines({true, true, true}));
    const std::string oldThird = FrameBytes("00002.bmp");

    RunState second;
    // The new seed gives other bytes than the first sheet. Frame 0 goes from 54 + 30 * 120 = 3654
    // bytes to 70, so a tail of the old file left behind the new bytes would show in the
    // comparison.
    const Sheet sheet = PatternSheet(40, 30, 100);
    LoadPixels(second, sheet);
    const std::vector<Box> boxes = {{3, 4, 5, 6}, {0, 39, 0, 29}};  // the first frame shrinks, the second grows
    SetBoxes(second, boxes);
    const WriterResult result = RunWriter(second, dir_);
    EXPECT_EQ(result.console, FrameLines({true, true}));
    EXPECT_FALSE(result.frameFailed);
    EXPECT_EQ(FrameBytes("00000.bmp"), ExpectedFrame(sheet, boxes[0]));
    EXPECT_EQ(FrameBytes("00001.bmp"), ExpectedFrame(sheet, boxes[1]));
    EXPECT_EQ(FrameBytes("00002.bmp"), oldThird);  // beyond this run's count: left as it was
}

}  // namespace

// ---------------------------------------------------------------- safe file

// Small writes are gathered and large ones go straight through: the bytes
// must come out in the order they went in, whatever the mix.
TEST(ReplacingFile, MixedWriteSizesKeepTheirOrder) {
    const TempFolder folder;
    const std::string dir = folder.path();
    const std::string path = dir + "/out.bin";
    WriteFileBytes(path, "the file before");
    std::string expected;
    ReplacingFile file;
    std::string reason;
    ASSERT_TRUE(file.Create(path, reason)) << reason;
    // The sizes lie on both sides of 4096 and 65536 and change between small and large, so
    // gathered bytes have to go out before a large piece that follows them. A write of 0 bytes
    // must succeed and add nothing.
    for (const size_t size : {10, 5000, 3, 70000, 4095, 1, 65536, 4096, 0, 200000, 7}) {
        std::string piece(size, '\0');
        // The letters run on from piece to piece with a period of 23: the third piece starts at
        // offset 5010, and 5010 % 23 = 19 gives t. This needs expected.size() from before the
        // piece is appended.
        for (size_t i = 0; i < size; ++i) piece[i] = static_cast<char>('a' + (expected.size() + i) % 23);
        ASSERT_TRUE(file.Write(piece.data(), piece.size()));
        expected += piece;
    }
    EXPECT_EQ(ReadFileBytes(path), "the file before");  // nothing shows under the name before Commit
    ASSERT_TRUE(file.Commit(reason)) << reason;
    EXPECT_EQ(ReadFileBytes(path), expected);
    // out.bin must be the one entry left: Commit may leave no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}
