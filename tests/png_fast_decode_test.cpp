// The PNG reader's fast decode (libdeflate and our unfilter) against its
// decode through libspng alone: over every colour type, bit depth and
// interlace, with and without tRNS, each of the five filters, odd widths,
// and over image data that is broken in the ways that one inflater takes
// and the other refuses. Both must give the same Bitmap, alpha flag and
// hidden colours, or the same refusal.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "sheet/png_fast_decode.h"
#include "sheet/png_reader.h"
#include "support/png_builder.h"
#include "support/sheet_gen.h"

namespace {

// What a read left: the refusal or the sheet's pixels, alpha flag and
// hidden colours.
struct Outcome {
    std::string reason;
    std::string bitmap;
    bool alpha = false;
    std::string hiddenColour;
    std::string plane;
};

Outcome Read(const std::string& bytes, bool fast) {
    const int fd = memfd_create("sheet", MFD_CLOEXEC);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const ReadOnlyFile file(fd);
    RunState run;
    Outcome out;
    out.reason = fast ? ReadPngSheet(run, file) : ReadPngSheetThroughLibspng(run, file);
    if (!out.reason.empty()) return out;
    out.bitmap.assign(run.Bitmap, static_cast<size_t>(run.BitmapSize));
    out.alpha = run.SheetAlpha;
    out.hiddenColour.assign(reinterpret_cast<const char*>(run.HiddenColour), 3);
    if (run.HiddenColours != nullptr) out.plane.assign(run.HiddenColours, static_cast<size_t>(run.HiddenColoursSize));
    return out;
}

// Reads the file both ways; expects the same outcome, and says whether the
// fast decode took the file.
bool ExpectSameOutcome(const std::string& bytes) {
    const Outcome library = Read(bytes, false);
    const uint64_t before = PngFastDecodesDone();
    const Outcome fast = Read(bytes, true);
    EXPECT_EQ(fast.reason, library.reason);
    EXPECT_TRUE(fast.bitmap == library.bitmap) << "the pixels differ";
    EXPECT_EQ(fast.alpha, library.alpha);
    EXPECT_EQ(fast.hiddenColour, library.hiddenColour);
    EXPECT_TRUE(fast.plane == library.plane) << "the hidden-colour planes differ";
    return PngFastDecodesDone() != before;
}

struct Form {
    int colourType, bitDepth;
    bool interlaced, transparency;
    int filters;  // libpng's PNG_FILTER_* flags
    uint32_t width;
};

std::ostream& operator<<(std::ostream& os, const Form& f) {
    return os << "type" << f.colourType << "_depth" << f.bitDepth << (f.interlaced ? "_interlaced" : "")
              << (f.transparency ? "_transparent" : "") << "_filters" << f.filters << "_width" << f.width;
}

// The forms that the fast decode takes; the rest go to libspng.
bool FastForm(const Form& f) {
    if (f.interlaced) return false;
    if (f.bitDepth == 8) return true;
    return f.bitDepth == 16 && (f.colourType == 0 || f.colourType == 4);
}

std::vector<Form> Forms() {
    const std::vector<std::pair<int, std::vector<int>>> depths = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                           PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    std::vector<Form> forms;
    for (const auto& [type, list] : depths)
        for (int depth : list)
            for (bool interlaced : {false, true})
                for (bool transparency : {false, true})
                    for (int filter : filters)
                        // Odd widths: a row that is no whole number of 16-byte steps.
                        for (uint32_t width : {1u, 23u})
                            forms.push_back({type, depth, interlaced, transparency, filter, width});
    return forms;
}

class FastDecodeForms : public testing::TestWithParam<Form> {};

}  // namespace

TEST_P(FastDecodeForms, SameSheetAsTheLibrary) {
    const Form f = GetParam();
    const std::string file = EncodePng(RandomPng(f.colourType * 100 + f.bitDepth + f.width, f.colourType, f.bitDepth,
                                                 f.interlaced, f.transparency, f.width, 17),
                                       6, f.filters);
    EXPECT_EQ(ExpectSameOutcome(file), FastForm(f));
}

INSTANTIATE_TEST_SUITE_P(EveryFormAndFilter, FastDecodeForms, testing::ValuesIn(Forms()), [](const auto& info) {
    std::ostringstream name;
    name << info.param;
    return name.str();
});

namespace {

// A deflate stream written bit by bit: fields first bit lowest, Huffman
// codes first bit highest.
class BitWriter {
public:
    void Field(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) Bit((value >> i) & 1u);
    }
    void Code(const char* bits) {
        for (; *bits != 0; ++bits) Bit(*bits == '1' ? 1 : 0);
    }
    std::string Bytes() const { return bytes_; }

private:
    void Bit(uint32_t bit) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<char>(bytes_.back() | static_cast<char>(bit << (used_ % 8)));
        ++used_;
    }
    std::string bytes_;
    size_t used_ = 0;
};

// A 258 x 1 grey sheet of zeros (259 bytes of rows with the filter byte)
// whose image data is the deflate stream given, in a zlib wrapper with a
// right check value.
std::string ZeroSheet(const std::string& deflate) {
    const std::string rows(259, '\0');
    std::string zlib = std::string("\x78\x01", 2) + deflate;
    const uLong adler = adler32(1, reinterpret_cast<const Bytef*>(rows.data()), 259);
    zlib += {static_cast<char>(adler >> 24), static_cast<char>(adler >> 16), static_cast<char>(adler >> 8),
             static_cast<char>(adler)};
    PngImage image;
    image.width = 258;
    image.height = 1;
    image.colourType = 0;
    image.samples.assign(258, 0);
    std::vector<PngChunk> chunks = SplitPng(EncodePng(image));
    std::vector<PngChunk> out;
    for (const PngChunk& c : chunks)
        if (c.type != "IDAT") out.push_back(c);
    out.insert(out.end() - 1, PngChunk{"IDAT", zlib});
    return JoinPng(out);
}

// A dynamic block: the literal 0, a match of 258 at distance 1, the end.
// The literal/length code has 257 + extraLiterals lengths (zlib takes at
// most 286), the distance code is one code of one bit, and the match's
// distance is sent as distanceBit: "0" is its code, "1" is no code to zlib.
std::string DynamicStream(int literalCount, const char* distanceBit) {
    BitWriter w;
    w.Field(1, 1);  // last block
    w.Field(2, 2);  // dynamic
    w.Field(static_cast<uint32_t>(literalCount - 257), 5);
    w.Field(0, 5);   // one distance code
    w.Field(14, 4);  // 18 code length code lengths, in their order:
    // 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: 18, 0, 2 and 1 of 2 bits.
    const int lengths[18] = {0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
    for (int length : lengths) w.Field(static_cast<uint32_t>(length), 3);
    // Codes: 0 is 00, 1 is 01, 2 is 10, 18 is 11. Lengths: literal 0 of 1
    // bit, 255 zeros, the end of block of 2, zeros up to 285, 285 of 2, then
    // zeros up to the last literal/length, and the distance code of 1 bit.
    const auto zeros = [&](int count) {
        while (count >= 11) {
            const int run = count > 138 ? 138 : count;
            w.Code("11");
            w.Field(static_cast<uint32_t>(run - 11), 7);
            count -= run;
        }
        for (; count > 0; --count) w.Code("00");
    };
    w.Code("01");  // literal 0: 1
    zeros(255);
    w.Code("10");  // 256: 2
    zeros(285 - 257);
    w.Code("10");  // 285: 2
    zeros(literalCount - 286);
    w.Code("01");  // distance 0: 1
    // Literal codes: 0 is 0, 256 is 10, 285 is 11.
    w.Code("0");
    w.Code("11");
    w.Code(distanceBit);
    w.Code("10");
    return w.Bytes();
}

// A fixed block: the literal 0, a match of 258 at distance 1 sent as the
// length code given (285 is 258; 286 is no code to zlib, 258 to
// libdeflate), the end.
std::string FixedStream(const char* lengthCode) {
    BitWriter w;
    w.Field(1, 1);
    w.Field(1, 2);
    w.Code("00110000");  // literal 0
    w.Code(lengthCode);
    w.Code("00000");    // distance code 0: 1
    w.Code("0000000");  // end of block
    return w.Bytes();
}

struct Stream {
    std::string name;
    std::string deflate;
    bool takenByZlib;
};

std::ostream& operator<<(std::ostream& os, const Stream& s) { return os << s.name; }

class FastDecodeStreams : public testing::TestWithParam<Stream> {};

}  // namespace

// Each stream inflates to the sheet's rows under libdeflate; where zlib
// refuses it, the sheet must be refused as libspng refuses it.
TEST_P(FastDecodeStreams, RefusedExactlyWhereZlibRefuses) {
    const Stream& s = GetParam();
    const std::string sheet = ZeroSheet(s.deflate);
    const bool taken = ExpectSameOutcome(sheet);
    EXPECT_EQ(taken, s.takenByZlib);
    EXPECT_EQ(Read(sheet, false).reason.empty(), s.takenByZlib);
}

INSTANTIATE_TEST_SUITE_P(LibdeflateTakesThemAll, FastDecodeStreams,
                         testing::Values(Stream{"Dynamic286Lengths", DynamicStream(286, "0"), true},
                                         Stream{"Dynamic287Lengths", DynamicStream(287, "0"), false},
                                         Stream{"Dynamic288Lengths", DynamicStream(288, "0"), false},
                                         Stream{"UnusedHalfOfOneBitDistanceCode", DynamicStream(286, "1"), false},
                                         Stream{"FixedLength285", FixedStream("11000101"), true},
                                         Stream{"FixedLength286", FixedStream("11000110"), false}),
                         [](const auto& info) { return info.param.name; });

namespace {

// A good sheet, broken after it was written: every chunk's CRC made right
// again unless the break is of a CRC.
struct Broken {
    std::string name;
    std::string bytes;
};

std::ostream& operator<<(std::ostream& os, const Broken& b) { return os << b.name; }

std::string Rgba(uint64_t seed, int filters) { return EncodePng(RandomPng(seed, 6, 8, false, true, 9, 7), 6, filters); }

std::vector<Broken> BrokenSheets() {
    std::vector<Broken> cases;
    const auto withImageData = [](const std::string& file, const std::string& data) {
        std::vector<PngChunk> chunks = SplitPng(file), out;
        for (const PngChunk& c : chunks)
            if (c.type != "IDAT") out.push_back(c);
        out.insert(out.end() - 1, PngChunk{"IDAT", data});
        return JoinPng(out);
    };
    const auto imageData = [](const std::string& file) {
        std::string data;
        for (const PngChunk& c : SplitPng(file))
            if (c.type == "IDAT") data += c.data;
        return data;
    };
    const std::string good = Rgba(1, PNG_ALL_FILTERS);
    const std::string data = imageData(good);
    // Rows filtered with None, so that the first byte inflated is a filter byte.
    const std::string plain = Rgba(2, PNG_FILTER_NONE);
    std::vector<unsigned char> rows(7 * (9 * 4 + 1));
    uLongf size = rows.size();
    const std::string plainData = imageData(plain);
    uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(plainData.data()), plainData.size());
    const auto deflated = [](std::vector<unsigned char> bytes) {
        std::vector<unsigned char> out(compressBound(bytes.size()));
        uLongf n = out.size();
        compress(out.data(), &n, bytes.data(), bytes.size());
        return std::string(reinterpret_cast<const char*>(out.data()), n);
    };
    {
        std::vector<unsigned char> bad = rows;
        bad[(9 * 4 + 1) * 3] = 5;  // the filter byte of row 3
        cases.push_back({"FilterByteFive", withImageData(plain, deflated(bad))});
    }
    {
        std::vector<unsigned char> shorter(rows.begin(), rows.end() - 1), longer = rows;
        longer.push_back(0);
        cases.push_back({"InflatesOneByteShort", withImageData(plain, deflated(shorter))});
        cases.push_back({"InflatesOneByteLong", withImageData(plain, deflated(longer))});
    }
    {
        std::string d = data;
        d[d.size() - 1] ^= 1;  // the check value
        cases.push_back({"BadAdler32", withImageData(good, d)});
        cases.push_back({"NoAdler32", withImageData(good, data.substr(0, data.size() - 4))});
        cases.push_back({"BytesAfterTheStream", withImageData(good, data + "junk")});
        d = data;
        d[0] = 0x79;  // not a zlib header
        cases.push_back({"BadZlibHeader", withImageData(good, d)});
        cases.push_back({"TruncatedStream", withImageData(good, data.substr(0, data.size() / 2))});
    }
    {
        // The data in pieces of 5 bytes, with empty chunks between.
        std::vector<PngChunk> chunks = SplitPng(good), out;
        for (const PngChunk& c : chunks)
            if (c.type != "IDAT" && c.type != "IEND") out.push_back(c);
        for (size_t i = 0; i < data.size(); i += 5) {
            out.push_back({"IDAT", data.substr(i, 5)});
            out.push_back({"IDAT", ""});
        }
        out.push_back({"IEND", ""});
        cases.push_back({"ManySmallChunks", JoinPng(out)});
        // A chunk between two of the image data.
        std::vector<PngChunk> split = out;
        split.insert(split.begin() + static_cast<long>(split.size()) - 5, PngChunk{"tEXt", std::string("a\0b", 3)});
        cases.push_back({"TextAmongImageData", JoinPng(split)});
    }
    {
        std::string b = good;
        const size_t idat = FindChunk(b, "IDAT");
        b[idat + 8 + 3] ^= 4;  // a byte of the image data, its CRC left
        cases.push_back({"BadCrcOfImageData", b});
        std::vector<PngChunk> chunks = SplitPng(good);
        chunks.insert(chunks.end() - 1, PngChunk{"tIME", std::string("\x07\xe8\x01\x02\x03\x04\x05", 7)});
        chunks.insert(chunks.end() - 1, PngChunk{"tIME", std::string("\x07\xe8\x01\x02\x03\x04\x05", 7)});
        cases.push_back({"TwoTimesAfterTheImage", JoinPng(chunks)});
        chunks = SplitPng(good);
        chunks.insert(chunks.end() - 1, PngChunk{"PLTE", std::string(6, '\x10')});
        cases.push_back({"PaletteAfterTheImage", JoinPng(chunks)});
        chunks = SplitPng(good);
        chunks.insert(chunks.end() - 1, PngChunk{"zTXt", std::string("k\0\0garbage", 10)});
        cases.push_back({"BadTextAfterTheImage", JoinPng(chunks)});
        chunks = SplitPng(good);
        chunks.pop_back();
        cases.push_back({"NoEnd", JoinPng(chunks)});
        std::string cut = JoinPng(SplitPng(good));
        cases.push_back({"CutInTheEnd", cut.substr(0, cut.size() - 2)});
    }
    return cases;
}

class FastDecodeBroken : public testing::TestWithParam<Broken> {};

}  // namespace

TEST_P(FastDecodeBroken, SameOutcomeAsTheLibrary) { ExpectSameOutcome(GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(ImageDataAndChunks, FastDecodeBroken, testing::ValuesIn(BrokenSheets()),
                         [](const auto& info) { return info.param.name; });
