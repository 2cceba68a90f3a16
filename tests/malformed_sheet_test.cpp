// Sheets the program must refuse, run end to end: each gets its one refusal
// line with the reason, the final prompt and exit status 1, and no ./Frames
// is made. None may hang the program, not even a FIFO or a device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/run_program.h"

namespace {

const std::string kBanner = "Zuvavo Raw V:1.5 - by Dorovuzav\n\n";
const std::string kFinal = "\nPress enter key to exit...\n";
constexpr unsigned kTimeout = 20;

// A fresh work folder, removed with everything in it at the end of the test.
struct WorkDir {
    const std::string path = MakeTempDir();
    ~WorkDir() { std::filesystem::remove_all(path); }
};

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// What stands at the sheet's path.
enum class Kind { Bytes, Folder, Fifo, Device };

struct Malformed {
    std::string name;  // the test's name
    Kind kind = Kind::Bytes;
    std::string bytes;
    std::string reason;
};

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

std::string Size(int32_t width, int32_t height) { return With32(22, static_cast<uint32_t>(height), With32(18, static_cast<uint32_t>(width))); }

const std::string kTooMany = " pixels are too many: 4 x width x height must stay below 2147483647";

std::vector<Malformed> Cases() {
    std::vector<Malformed> cases;
    auto add = [&](std::string name, std::string bytes, std::string reason) {
        cases.push_back({std::move(name), Kind::Bytes, std::move(bytes), std::move(reason)});
    };
    add("Empty", "", "the file ends at byte 0; its headers need 54");
    for (size_t n = 1; n < 54; ++n)
        add("HeaderCutAt" + std::to_string(n), Good().substr(0, n),
            "the file ends at byte " + std::to_string(n) + "; its headers need 54");
    add("LongerInfoHeaderCut", With32(14, 124).substr(0, 100), "the file ends at byte 100; its headers need 138");

    std::string noBm = Good();
    noBm[0] = 'b';
    add("NoBM", noBm, "it does not begin with \"BM\"");
    add("NoBMButMB", "MB" + Good().substr(2), "it does not begin with \"BM\"");
    for (uint32_t size : {0u, 12u, 39u})
        add("InfoHeader" + std::to_string(size), With32(14, size),
            "its information header is " + std::to_string(size) + " bytes long, shorter than 40");

    add("Width0", Size(0, 4), "its width is 0");
    add("WidthMinus1", Size(-1, 4), "its width is -1");
    add("WidthIntMin", Size(INT_MIN, 4), "its width is -2147483648");
    add("WidthIntMax", Size(INT_MAX, 4), "its 2147483647 x 4" + kTooMany);
    add("Height0", Size(5, 0), "its height is 0");
    add("HeightIntMin", Size(5, INT_MIN), "its 5 x 2147483648" + kTooMany);
    add("PixelsOverflow", Size(40000, 20000), "its 40000 x 20000" + kTooMany);
    add("PixelsOverflowTopDown", Size(1, -536870912), "its 1 x 536870912" + kTooMany);
    // Bitmap would fit, but the run list needs 4 bytes a row beyond its own
    // 32-bit size; one row fewer fits both, and then the file is too short.
    add("RunListTooLongTopDown", Size(1, -536870911),
        "its 536870911 rows are too many: the list of sprite runs takes 4 bytes a row, and 4 x height + 4 must stay "
        "below 2147483647");
    add("RowsJustFit", Size(1, 536870910), "the file ends at byte 118; its pixel rows need 2147483694");

    add("OffsetPastEnd", With32(10, 119), "its pixel data starts at byte 119, past the end of the file at byte 118");
    add("OffsetFarPastEnd", With32(10, UINT32_MAX),
        "its pixel data starts at byte 4294967295, past the end of the file at byte 118");
    add("OffsetInsideHeaders", With32(10, 20), "its pixel data starts at byte 20, inside its 54 bytes of headers");
    add("OffsetZero", With32(10, 0), "its pixel data starts at byte 0, inside its 54 bytes of headers");
    add("OffsetAtEnd", With32(10, 118), "the file ends at byte 118; its pixel rows need 182");

    add("Bits1", With16(28, 1), "1 bit per pixel");
    for (uint16_t bits : {4, 8, 16, 32})
        add("Bits" + std::to_string(bits), With16(28, bits), std::to_string(bits) + " bits per pixel");
    const char* methods[] = {"RLE8", "RLE4", "bit fields", "JPEG", "PNG", "alpha bit fields"};
    for (uint32_t method = 1; method <= 6; ++method)
        add("Compression" + std::to_string(method), With32(30, method),
            std::string("it is compressed with ") + methods[method - 1]);
    add("Compression7", With32(30, 7), "it is compressed with method 7");

    add("RowsShortByAByte", Good().substr(0, 117), "the file ends at byte 117; its pixel rows need 118");
    add("RowsShortByARow", Good().substr(0, 102), "the file ends at byte 102; its pixel rows need 118");

    cases.push_back({"Folder", Kind::Folder, "", "it is a folder, not a file"});
    cases.push_back({"Fifo", Kind::Fifo, "", "it is not a regular file"});
    cases.push_back({"Device", Kind::Device, "", "it is not a regular file"});
    return cases;
}

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class MalformedSheet : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedSheet, IsRefusedWithItsReasonAndNothingIsWritten) {
    const Malformed& c = GetParam();
    const WorkDir work;
    const std::string& dir = work.path;
    std::string path = "sheet.bmp";
    switch (c.kind) {
        case Kind::Bytes: WriteFileBytes(dir + "/" + path, c.bytes); break;
        case Kind::Folder: ASSERT_EQ(mkdir((dir + "/" + path).c_str(), 0777), 0); break;
        case Kind::Fifo: ASSERT_EQ(mkfifo((dir + "/" + path).c_str(), 0666), 0); break;
        case Kind::Device: path = "/dev/zero"; break;
    }
    const ProgramResult r = RunZazoveVur(path + "\n1\n", {dir, "", kTimeout});
    EXPECT_EQ(r.out, kBanner + " Bitmap:  \"" + path + "\"\n Error: the sprite sheet is not a usable 24-bit bitmap (" +
                         c.reason + ")\n" + kFinal);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Exists(dir + "/Frames"));
}

INSTANTIATE_TEST_SUITE_P(EveryClass, MalformedSheet, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Malformed>& info) { return info.param.name; });

// The path is opened as it stands, never handed to a shell or taken for an
// option.
TEST(SheetPath, SpacesQuotesNonAsciiAndALeadingDashOpenFine) {
    const WorkDir work;
    const std::string& dir = work.path;
    Sheet sheet(6, 4, {255, 255, 255});
    sheet.Fill(1, 1, 2, 2, {0, 0, 200});
    const std::string names[] = {"-sheet.bmp", "my sheet 'one' \"two\" $(false) ;|&.bmp", "sh\xc3\xa9\x65t \xe2\x82\xac.bmp",
                                 "--help"};
    for (const std::string& name : names) {
        WriteFileBytes(dir + "/" + name, EncodeBmp(sheet));
        const ProgramResult r = RunZazoveVur(name + "\n1\n", {dir, "", kTimeout});
        EXPECT_EQ(r.out.substr(0, kBanner.size() + name.size() + 13), kBanner + " Bitmap:  \"" + name + "\"\n")
            << name;
        EXPECT_EQ(r.out.find(" Error: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("    Writing frame 00000...   Complete\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.status, 0) << name;
    }
}

}  // namespace
