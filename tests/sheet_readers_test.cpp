// The list of sheet readers (sheet/sheet_readers.cpp) and the loader's walk
// over it: which reader takes which file, and the refusals of the walk
// itself.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"
#include "sheet/bmp_reader.h"
#include "sheet/png_reader.h"
#include "sheet/sheet_loader.h"
#include "sheet/sheet_reader.h"
#include "support/bytes_file.h"

namespace {

// The length is given so that exactly these eight bytes are taken; the tests below cut it short or
// use it as a whole file.
const std::string kPngSignature("\x89PNG\r\n\x1A\n", 8);

// The reader of the list that takes a regular file beginning with these
// bytes, or null.
const SheetReader* ReaderOf(const std::string& head) {
    // Read as unsigned, the first signature byte is 0x89 on every platform, even where char is
    // signed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    // The first reader that accepts wins, so the order of the list would decide if two accepted
    // the same bytes.
    for (const SheetReader* reader : SheetReaders())
        if (reader->IsMine(bytes, head.size())) return reader;
    return nullptr;
}

}  // namespace

TEST(SheetReaders, BmpThenPngAndTheBmpReaderSaysWhatIsNoFile) {
    std::vector<std::string_view> names, takingOthers;
    for (const SheetReader* reader : SheetReaders()) {
        names.push_back(reader->name);
        if (reader->takesOtherFiles) takingOthers.push_back(reader->name);
    }
    // The order is checked as well as the names, because a walk over the list asks the readers in
    // this order.
    EXPECT_EQ(names, (std::vector<std::string_view>{"BMP", "PNG"}));
    EXPECT_EQ(takingOthers, (std::vector<std::string_view>{"BMP"}));
}

// Bytes after the mark make no difference. The near misses are a mark cut one byte short, for both
// formats, and one in lower case.
TEST(SheetReaders, EachTakesTheFirstBytesOfItsFormatAlone) {
    EXPECT_EQ(ReaderOf("BM"), &kBmpSheetReader);
    EXPECT_EQ(ReaderOf("BMxxxxxx"), &kBmpSheetReader);
    EXPECT_EQ(ReaderOf(kPngSignature), &kPngSheetReader);
    EXPECT_EQ(ReaderOf(""), nullptr);
    EXPECT_EQ(ReaderOf("B"), nullptr);
    EXPECT_EQ(ReaderOf("bm"), nullptr);
    EXPECT_EQ(ReaderOf(kPngSignature.substr(0, 7)), nullptr);
    EXPECT_EQ(ReaderOf("GIF89a.."), nullptr);
}

// Both files pass the check of their first bytes and then end at once, so the refusal comes from
// the reader itself. The BMP needs 54 bytes because its headers take 14 + 40.
TEST(SheetReaders, ReadGivesTheWholeRefusalLine) {
    RunState run;
    const BytesFile bmp("BM");
    EXPECT_EQ(kBmpSheetReader.Read(run, bmp.file()),
              "the sprite sheet is not a usable 24-bit bitmap (the file ends at byte 2; its headers need 54)");
    const BytesFile png(kPngSignature);
    EXPECT_EQ(kPngSheetReader.Read(run, png.file()),
              "the sprite sheet is not a usable PNG image (end of stream: the file ends at byte 8)");
}

TEST(SheetReaders, TheLoaderGoesToTheReaderOfTheFirstBytes) {
    RunState run;
    const BytesFile png(kPngSignature);
    EXPECT_EQ(ReadSheet(run, png.file()),
              "the sprite sheet is not a usable PNG image (end of stream: the file ends at byte 8)");
    // An empty file, half a BMP mark and another format match no reader, so the line comes from
    // the walk and names no single format.
    for (const std::string& bytes : {std::string(), std::string("B"), std::string("GIF89a")}) {
        const BytesFile other(bytes);
        EXPECT_EQ(ReadSheet(run, other.file()), "the sprite sheet is neither a BMP nor a PNG image") << bytes;
    }
}

#if !defined(_WIN32)
// A regular file whose first bytes cannot be read: open for writing only.
TEST(SheetReadersPosix, FirstBytesThatCannotBeReadAreTold) {
    const BytesFile sheet("BM");
    // Opening succeeds but a read on a write-only handle fails with EBADF. The file does begin
    // with "BM", so the test tells a failed read apart from bytes that nobody recognises.
    const int handle = ::open(sheet.path().c_str(), O_WRONLY);
    ASSERT_GE(handle, 0);
    const ReadOnlyFile file(handle);  // closes it
    RunState run;
    EXPECT_EQ(ReadSheet(run, file), "the sprite sheet cannot be read (Bad file descriptor)");
}
#endif
