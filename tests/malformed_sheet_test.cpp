// Sheets the program must refuse. Every case goes through the loader as the
// run calls it and must give its exact refusal line; a few, with the folder,
// the FIFO and the device, are also run end to end: the one refusal line,
// the final prompt and exit status 1, and no ./Frames. None may hang the
// program. A sheet that is 24-bit, or whose header stops before its depth,
// keeps the 24-bit refusal line; other BMPs get the general one.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "sheet/sheet_loader.h"
#include "support/bmp_builder.h"
#include "support/bytes_file.h"
#if !defined(_WIN32)
#include "support/run_program.h"
#include "support/transcript.h"
#endif

namespace {

// What stands at the sheet's path.
enum class Kind { Bytes, Folder, Fifo, Device, SystemFile };

#if defined(_WIN32)
constexpr const char* kDevice = "NUL";
#else
constexpr const char* kDevice = "/dev/zero";
// One of the system's own files, shorter than its size.
constexpr const char* kSystemFile = "/sys/devices/system/cpu/online";
#endif

struct Malformed {
    std::string name;  // the test's name
    Kind kind = Kind::Bytes;
    std::string bytes;
    std::string refusal;        // the error line after " Error: "
    bool wholeProgram = false;  // also run end to end
};

std::string Refused24(const std::string& reason) {
    return "the sprite sheet is not a usable 24-bit bitmap (" + reason + ")";
}
const std::string kNeither = "the sprite sheet is neither a BMP nor a PNG image";

// A good sheet, 5 x 4 with a 40-byte header: rows of 16 bytes, 118 bytes in all.
std::string Good() {
    Sheet sheet(5, 4, {255, 255, 255});
    sheet.Fill(1, 1, 2, 2, {0, 0, 0});
    return EncodeBmp(sheet);
}

std::string With32(size_t offset, uint32_t value, std::string bytes = Good()) {
    PutLe32(bytes, offset, value);
    return bytes;
}

std::string With16(size_t offset, uint16_t value) {
    std::string bytes = Good();
    PutLe16(bytes, offset, value);
    return bytes;
}

std::string Size(int32_t width, int32_t height) {
    return With32(22, static_cast<uint32_t>(height), With32(18, static_cast<uint32_t>(width)));
}

const std::string kTooMany = " pixels are too many: 4 x width x height must stay below 2147483647";

std::vector<Malformed> Cases() {
    std::vector<Malformed> cases;
    auto addLine = [&](std::string name, std::string bytes, std::string refusal, bool run = false) {
        cases.push_back({std::move(name), Kind::Bytes, std::move(bytes), std::move(refusal), run});
    };
    auto add = [&](std::string name, std::string bytes, const std::string& reason) {
        addLine(std::move(name), std::move(bytes), Refused24(reason));
    };
    auto addRun = [&](std::string name, std::string bytes, const std::string& reason) {
        addLine(std::move(name), std::move(bytes), Refused24(reason), true);
    };
    addLine("Empty", "", kNeither, true);
    addLine("HeaderCutAt1", Good().substr(0, 1), kNeither);
    for (size_t n = 2; n < 54; ++n)
        add("HeaderCutAt" + std::to_string(n), Good().substr(0, n),
            "the file ends at byte " + std::to_string(n) + "; its headers need 54");
    add("LongerInfoHeaderCut", With32(14, 124).substr(0, 100), "the file ends at byte 100; its headers need 138");

    std::string noBm = Good();
    noBm[0] = 'b';
    addLine("NoBM", noBm, kNeither, true);
    addLine("NoBMButMB", "MB" + Good().substr(2), kNeither);
    for (uint32_t size : {0u, 11u, 13u, 39u})
        add("InfoHeader" + std::to_string(size), With32(14, size),
            "its information header is " + std::to_string(size) +
                " bytes long; BMP headers have 12, 16 or at least 40");

    add("Width0", Size(0, 4), "its width is 0");
    add("WidthMinus1", Size(-1, 4), "its width is -1");
    add("WidthIntMin", Size(INT_MIN, 4), "its width is -2147483648");
    add("WidthIntMax", Size(INT_MAX, 4), "its 2147483647 x 4" + kTooMany);
    add("Height0", Size(5, 0), "its height is 0");
    add("HeightIntMin", Size(5, INT_MIN), "its 5 x 2147483648" + kTooMany);
    addRun("PixelsOverflow", Size(40000, 20000), "its 40000 x 20000" + kTooMany);
    add("PixelsOverflowTopDown", Size(1, -536870912), "its 1 x 536870912" + kTooMany);
    // Bitmap would fit, but the run list needs 4 bytes a row beyond its own
    // 32-bit size; one row fewer fits both, and then the file is too short.
    const std::string kRunListTooLong =
        "its 536870911 rows are too many: the list of sprite runs takes 4 bytes a row, and 4 x height + 4 must "
        "stay below 2147483647";
    add("RunListTooLong", Size(1, 536870911), kRunListTooLong);
    addRun("RunListTooLongTopDown", Size(1, -536870911), kRunListTooLong);
    add("RowsJustFit", Size(1, 536870910), "the file ends at byte 118; its pixel rows need 2147483694");

    addRun("OffsetPastEnd", With32(10, 119), "its pixel data starts at byte 119, past the end of the file at byte 118");
    add("OffsetFarPastEnd", With32(10, UINT32_MAX),
        "its pixel data starts at byte 4294967295, past the end of the file at byte 118");
    add("OffsetInsideHeaders", With32(10, 20), "its pixel data starts at byte 20, inside its 54 bytes of headers");
    add("OffsetZero", With32(10, 0), "its pixel data starts at byte 0, inside its 54 bytes of headers");
    add("OffsetAtEnd", With32(10, 118), "the file ends at byte 118; its pixel rows need 182");

    // Depths of no BMP; a known one that is not 24 gets the general line.
    for (uint16_t bits : {0, 3, 48, 64})
        addLine("Bits" + std::to_string(bits), With16(28, bits),
                "the sprite sheet is not a usable bitmap (" + std::to_string(bits) + " bits per pixel)", bits == 64);
    const char* methods[] = {"RLE8", "RLE4", "bit fields", "JPEG", "PNG", "alpha bit fields"};
    for (uint32_t method = 1; method <= 6; ++method)
        add("Compression" + std::to_string(method), With32(30, method),
            std::string("it is compressed with ") + methods[method - 1]);
    add("Compression7", With32(30, 7), "it is compressed with method 7");

    addRun("RowsShortByAByte", Good().substr(0, 117), "the file ends at byte 117; its pixel rows need 118");
    add("RowsShortByARow", Good().substr(0, 102), "the file ends at byte 102; its pixel rows need 118");

    cases.push_back({"Folder", Kind::Folder, "", Refused24("it is a folder, not a file"), true});
    cases.push_back({"Device", Kind::Device, "", Refused24("it is not a regular file"), true});
#if !defined(_WIN32)
    cases.push_back({"Fifo", Kind::Fifo, "", Refused24("it is not a regular file"), true});
    // Its size says 4096, but it reads as a few bytes, such as "0-3\n": they are
    // what is judged, and no stale system error is told.
    cases.push_back({"SystemFileShorterThanItsSize", Kind::SystemFile, "", kNeither, true});
#endif
    return cases;
}

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

// Puts the case at dir and returns the path to give the program.
std::string Place(const Malformed& c, const std::string& dir) {
    const std::string path = dir + "/sheet.bmp";
    switch (c.kind) {
        case Kind::Bytes: WriteFileBytes(path, c.bytes); break;
        case Kind::Folder: EXPECT_TRUE(std::filesystem::create_directory(path)); break;
        case Kind::Device: return kDevice;
#if !defined(_WIN32)
        case Kind::Fifo: EXPECT_EQ(mkfifo(path.c_str(), 0666), 0); break;
        case Kind::SystemFile: return kSystemFile;
#else
        case Kind::Fifo:
        case Kind::SystemFile: ADD_FAILURE() << "no such case here"; break;
#endif
    }
    return path;
}

// The run's load of the sheet: open, then read by its content. Returns the
// refusal the run would print, "" when it loads.
std::string LoadRefusal(const std::string& path) {
    ReadOnlyFile file;
    std::string reason;
    if (!file.Open(path, reason)) return "could not be opened";
    RunState run;
    return ReadSheet(run, file);
}

class MalformedSheet : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedSheet, IsRefusedWithItsReason) {
    const Malformed& c = GetParam();
    const TempFolder work;
    EXPECT_EQ(LoadRefusal(Place(c, work.path())), c.refusal);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, MalformedSheet, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Malformed>& info) { return info.param.name; });

#if !defined(_WIN32)
// The program itself is run under Wine by tools/test-windows.sh.
std::vector<Malformed> WholeProgramCases() {
    std::vector<Malformed> cases;
    for (Malformed& c : Cases())
        if (c.wholeProgram) cases.push_back(std::move(c));
    return cases;
}

class MalformedSheetRun : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedSheetRun, IsRefusedWithItsLineAndNothingIsWritten) {
    const Malformed& c = GetParam();
    const WorkDir work;
    std::string path = Place(c, work.path);
    // As the user would type it in the work folder.
    if (c.kind != Kind::Device && c.kind != Kind::SystemFile) path = "sheet.bmp";
    const ProgramResult r = RunZazoveVur(path + "\n1\n", {work.path, ""});
    EXPECT_EQ(r.out, kBanner + " Bitmap:  \"" + path + "\"\n Error: " + c.refusal + "\n" + kFinal);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Exists(work.path + "/Frames"));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, MalformedSheetRun, testing::ValuesIn(WholeProgramCases()),
                         [](const testing::TestParamInfo<Malformed>& info) { return info.param.name; });

// The path is opened as it stands, never handed to a shell or taken for an
// option.
TEST(SheetPath, SpacesQuotesNonAsciiAndALeadingDashOpenFine) {
    const WorkDir work;
    const std::string& dir = work.path;
    Sheet sheet(6, 4, {255, 255, 255});
    sheet.Fill(1, 1, 2, 2, {0, 0, 200});
    const std::string names[] = {"-sheet.bmp", "my sheet 'one' \"two\" $(false) ;|&.bmp",
                                 "sh\xc3\xa9\x65t \xe2\x82\xac.bmp", "--help"};
    for (const std::string& name : names) {
        WriteFileBytes(dir + "/" + name, EncodeBmp(sheet));
        const ProgramResult r = RunZazoveVur(name + "\n1\n", {dir, ""});
        EXPECT_EQ(r.out.substr(0, kBanner.size() + name.size() + 13), kBanner + " Bitmap:  \"" + name + "\"\n") << name;
        EXPECT_EQ(r.out.find(" Error: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("    Writing frame 00000...   Complete\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.status, 0) << name;
    }
}

#endif

}  // namespace
