/*
 * Encodes a picture as a BMP in many header sizes, depths and pixel codings, and lists a set of
 * such variants. EncodeBmpVariant gathers a palette for depths up to 8 bits, builds the pixel data
 * as run-length codes or packed rows, then writes the header and palette in front of it. The data
 * comes first because the header records its size, and the file size and data offset are patched
 * in last. AlphaMaskWritten is shared by the encoder and CarriesAlpha, so both agree on when a
 * file has an alpha mask.
 */
#include "support/bmp_variants.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

Picture::Picture(int32_t w, int32_t h, Rgba fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

void Picture::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgba colour) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) at(x, y) = colour;
}

// The size is written as the header's first field and also decides, by comparison, which later
// fields exist. The return after the switch serves values that are no enumerator.
uint32_t InfoSize(BmpForm form) {
    switch (form) {
        case BmpForm::Core12: return 12;
        case BmpForm::Os2_16: return 16;
        case BmpForm::Os2_64: return 64;
        case BmpForm::Info40: return 40;
        case BmpForm::V2_52: return 52;
        case BmpForm::V3_56: return 56;
        case BmpForm::V4_108: return 108;
        case BmpForm::V5_124: return 124;
    }
    return 40;
}

// Scales 0..255 to 0..max, rounded to nearest; the doubling and the + 255 add the half. For 128 in
// 5 bits, (128 * 31 * 2 + 255) / 510 is 16. The 64-bit arithmetic leaves room for masks up to 32
// bits wide.
uint32_t ScaleDown(uint8_t value, int bits) {
    const uint64_t max = (uint64_t{1} << bits) - 1;
    return static_cast<uint32_t>((value * max * 2 + 255) / 510);
}

namespace {

// Appends the low bytes of value, lowest first, so the order of the calls is the layout of the
// header.
void Put(std::string& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// The mask must be one unbroken block of bits: its width sets the scale and its lowest bit the
// shift. Mask 0x07E0 is 6 bits wide at bit 5, so 255 becomes 63 << 5. A zero mask leaves early, as
// its shift would be 32, which is undefined.
uint32_t Field(uint8_t value, uint32_t mask) {
    if (mask == 0) return 0;
    return ScaleDown(value, std::popcount(mask)) << std::countr_zero(mask);
}

// Bit fields carry a fourth mask only from the 56-byte header on; the alpha form of them has it
// with any header.
bool AlphaMaskWritten(const BmpVariant& v) {
    return v.code == BmpCode::AlphaBitFields || (v.code == BmpCode::BitFields && InfoSize(v.form) >= 56);
}

// The palette: the opaque colours in order of first appearance.
std::vector<Rgba> PaletteOf(const Picture& p, int bits) {
    std::vector<Rgba> colours;
    for (const Rgba& c : p.pixels) {
        // Transparent pixels claim no entry, and the rest are stored as opaque, so colours that
        // differ only in alpha share one.
        if (c.a == 0) continue;
        const Rgba opaque{c.r, c.g, c.b, 255};
        if (std::find(colours.begin(), colours.end(), opaque) == colours.end()) colours.push_back(opaque);
    }
    // A wholly transparent picture still gets one entry, so the palette is not empty.
    if (colours.empty()) colours.push_back({});
    if (colours.size() > (size_t{1} << bits)) throw std::invalid_argument("too many colours for the depth");
    return colours;
}

// Alpha is ignored, as the palette holds opaque colours. A colour that is not there gives
// palette.size(), which is no entry; EncodeRle asks only for pixels that are not transparent, and
// those are all in the palette.
uint32_t IndexOf(const std::vector<Rgba>& palette, const Rgba& c) {
    const Rgba opaque{c.r, c.g, c.b, 255};
    return static_cast<uint32_t>(std::find(palette.begin(), palette.end(), opaque) - palette.begin());
}

// RLE codes for the stored rows, bottom row first; transparent pixels are
// passed over with delta, end-of-line and end-of-bitmap codes.
std::string EncodeRle(const Picture& p, const std::vector<Rgba>& palette, bool four, bool topDown) {
    std::string out;
    // Each code is two bytes. A first byte above zero is a run length; zero makes the second an
    // escape: 0 ends the line, 1 ends the bitmap, 2 is followed by a move right and down, and 3 or
    // more counts an absolute run.
    auto code = [&](uint32_t a, uint32_t b) {
        out.push_back(static_cast<char>(a));
        out.push_back(static_cast<char>(b));
    };
    // The last stored row with an opaque pixel; past it one end-of-bitmap.
    auto opaqueIn = [&](int32_t y, int32_t from) {
        for (int32_t x = from; x < p.width; ++x)
            if (p.at(x, y).a != 0) return true;
        return false;
    };
    // Stays -1 when nothing is opaque, and then the output is the end-of-bitmap code alone.
    int32_t lastRow = -1;
    for (int32_t row = 0; row < p.height; ++row)
        if (opaqueIn(topDown ? row : p.height - 1 - row, 0)) lastRow = row;
    for (int32_t row = 0; row <= lastRow; ++row) {
        const int32_t y = topDown ? row : p.height - 1 - row;
        // The move down keeps the column, which is 0 here because the last coded row closed with
        // an end of line.
        if (!opaqueIn(y, 0) && row < lastRow) {  // a wholly transparent row: one delta down
            code(0, 2);
            code(0, 1);
            continue;
        }
        int32_t x = 0;
        // Once nothing opaque is left to the right the row stops, and the end code passes over its
        // transparent tail.
        while (x < p.width && opaqueIn(y, x)) {
            if (p.at(x, y).a == 0) {  // a gap: delta to its end
                // The scan needs no test against the width: the loop condition has found an opaque
                // pixel further right.
                int32_t end = x;
                while (p.at(end, y).a == 0) ++end;
                // A move is held in one byte, so a gap of 300 goes out as 255 and then 45.
                const int32_t dx = std::min(end - x, 255);
                code(0, 2);
                code(static_cast<uint32_t>(dx), 0);
                x += dx;
                continue;
            }
            // A run of one index, or an absolute run of differing ones.
            int32_t end = x;
            const uint32_t index = IndexOf(palette, p.at(x, y));
            while (end < p.width && end - x < 255 && p.at(end, y).a != 0 && IndexOf(palette, p.at(end, y)) == index)
                ++end;
            // Short runs are coded this way too when the row or a gap ends them, since no absolute
            // run could carry on from there. With 4 bits both halves of the byte hold the index,
            // so 5 becomes 0x55.
            if (end - x >= 3 || end == p.width || p.at(end, y).a == 0) {
                code(static_cast<uint32_t>(end - x), four ? (index << 4) | index : index);
                x = end;
                continue;
            }
            end = x;
            std::vector<uint32_t> indexes;
            while (end < p.width && end - x < 255 && p.at(end, y).a != 0) {
                const uint32_t i = IndexOf(palette, p.at(end, y));
                // Three equal pixels are cheaper as a run, so the absolute run stops in front of
                // them and the next turn codes them.
                if (end + 2 < p.width && p.at(end + 1, y) == p.at(end, y) && p.at(end + 2, y) == p.at(end, y)) break;
                indexes.push_back(i);
                ++end;
            }
            // Counts 0 to 2 after a zero byte are escapes, so an absolute run needs three pixels.
            // Fewer go out one at a time as runs of one: A B C C C becomes 1 A, 1 B, 3 C.
            if (indexes.size() < 3) {
                code(1, four ? (index << 4) | index : index);
                ++x;
                continue;
            }
            code(0, static_cast<uint32_t>(indexes.size()));
            std::string bytes;
            // With 4 bits, two pixels share a byte, the earlier in the high half: indexes 1, 2, 3
            // become 12 30.
            for (size_t i = 0; i < indexes.size(); ++i) {
                if (!four) {
                    bytes.push_back(static_cast<char>(indexes[i]));
                } else if (i % 2 == 0) {
                    bytes.push_back(static_cast<char>(indexes[i] << 4));
                } else {
                    bytes.back() = static_cast<char>(bytes.back() | static_cast<char>(indexes[i]));
                }
            }
            // Absolute data fills whole pairs of bytes. The count written above is in pixels and
            // leaves the padding out.
            if (bytes.size() % 2) bytes.push_back(0);
            out += bytes;
            x = end;
        }
        if (row < lastRow) code(0, 0);
    }
    code(0, 1);
    return out;
}

}  // namespace

std::string EncodeBmpVariant(const Picture& p, const BmpVariant& v) {
    const uint32_t info = InfoSize(v.form);
    const bool core = v.form == BmpForm::Core12;
    const bool indexed = v.bits <= 8;
    std::vector<Rgba> palette;
    if (indexed) palette = PaletteOf(p, v.bits);
    // The 12-byte header has no field for a colour count, so its palette is always full: 256
    // entries at 8 bits, even for two colours.
    const uint32_t paletteEntries =
        indexed ? (v.shortPalette && !core ? static_cast<uint32_t>(palette.size()) : 1u << v.bits) : 0;

    std::array<uint32_t, 4> masks = v.masks;
    // Files without bit fields use fixed layouts: 5 bits per colour at depth 16, 8 per colour at
    // depth 32, no alpha in either.
    if (v.code == BmpCode::Rgb && v.bits == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (v.code == BmpCode::Rgb && v.bits == 32) masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    // Where no fourth mask reaches the file, it is cleared so that alpha bits do not slip into the
    // pixels unannounced.
    if (!AlphaMaskWritten(v) && v.code != BmpCode::Rgb) masks[3] = 0;

    // Pixel data.
    std::string data;
    if (v.code == BmpCode::Rle) {
        data = EncodeRle(p, palette, v.bits == 4, v.topDown);
    } else {
        // Bits are rounded up to whole groups of 32: nine pixels at 4 bits are 36 bits, so (36 +
        // 31) / 32 * 4 = 8 bytes.
        const size_t rowBytes = (static_cast<size_t>(p.width) * v.bits + 31) / 32 * 4;
        for (int32_t row = 0; row < p.height; ++row) {
            const int32_t y = v.topDown ? row : p.height - 1 - row;
            std::string line(rowBytes, '\0');
            for (int32_t x = 0; x < p.width; ++x) {
                const Rgba& c = p.at(x, y);
                if (indexed) {
                    // The leftmost pixel takes the highest bits. At 4 bits, x = 0 is shifted by 4
                    // and x = 1 by 0 in the same byte, hence the OR into a zeroed line.
                    const uint32_t bit = static_cast<uint32_t>(x) * v.bits;
                    line[bit / 8] = static_cast<char>(line[bit / 8] | (IndexOf(palette, c) << (8 - v.bits - bit % 8)));
                } else if (v.bits == 24) {
                    line[3 * x] = static_cast<char>(c.b);
                    line[3 * x + 1] = static_cast<char>(c.g);
                    line[3 * x + 2] = static_cast<char>(c.r);
                } else {
                    const uint32_t value =
                        Field(c.r, masks[0]) | Field(c.g, masks[1]) | Field(c.b, masks[2]) | Field(c.a, masks[3]);
                    for (int i = 0; i < v.bits / 8; ++i)
                        line[static_cast<size_t>(x) * (v.bits / 8) + i] = static_cast<char>(value >> (8 * i));
                }
            }
            data += line;
        }
    }

    std::string head;
    head += "BM";
    Put(head, 0, 4);  // file size, below
    Put(head, 0, 4);
    Put(head, 0, 4);  // data offset, below
    Put(head, info, 4);
    // This header holds width and height in two bytes each and is written without a negative
    // height, so it cannot announce top-down rows.
    if (core) {
        Put(head, static_cast<uint32_t>(p.width), 2);
        Put(head, static_cast<uint32_t>(p.height), 2);
        Put(head, 1, 2);
        Put(head, v.bits, 2);
    } else {
        Put(head, static_cast<uint32_t>(p.width), 4);
        Put(head, static_cast<uint32_t>(v.topDown ? -p.height : p.height), 4);
        Put(head, 1, 2);
        Put(head, v.bits, 2);
        uint32_t compression = 0;
        if (v.code == BmpCode::Rle) compression = v.bits == 8 ? 1 : 2;
        if (v.code == BmpCode::BitFields) compression = 3;
        if (v.code == BmpCode::AlphaBitFields) compression = 6;
        std::string rest;  // the information header from its byte 16 on
        // The 16-byte header ends after the depth, so compression, sizes and masks are left out
        // for it.
        if (info > 16) {
            Put(rest, compression, 4);
            Put(rest, static_cast<uint32_t>(data.size()), 4);
            Put(rest, 2835, 4);
            Put(rest, 2835, 4);
            // Zero stands for a full palette of 2 to the power of the depth.
            Put(rest, v.shortPalette && indexed ? paletteEntries : 0, 4);
            Put(rest, 0, 4);
            const bool os2 = v.form == BmpForm::Os2_64;
            const bool fields = v.code == BmpCode::BitFields || v.code == BmpCode::AlphaBitFields;
            // The masks: inside the larger headers, behind the 40-byte one.
            const int count = info >= 56 || v.code == BmpCode::AlphaBitFields ? 4 : 3;
            // The 64-byte header has other fields at this place, so it gets zeros from the resize
            // below. Larger headers without bit fields still need their mask slots, filled with
            // zero, to keep later fields in position.
            if (!os2 && (info > 40 || fields))
                for (int i = 0; i < count; ++i) Put(rest, fields ? masks[i] : 0, 4);
            if (info >= 108) Put(rest, 0x73524742, 4);  // 'sRGB'
            // Pads a large header to its full size, while the maximum keeps masks that follow a
            // 40-byte header: there rest is 36 or 40 bytes, more than 40 - 16 = 24.
            rest.resize(std::max<size_t>(rest.size(), info - 16), '\0');
        }
        head += rest;
    }
    // Entries past the colours in use are filled with a default colour so the table has its full
    // length. Each takes four bytes, or three behind the 12-byte header.
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        const Rgba c = i < palette.size() ? palette[i] : Rgba{};
        head.push_back(static_cast<char>(c.b));
        head.push_back(static_cast<char>(c.g));
        head.push_back(static_cast<char>(c.r));
        if (!core) head.push_back(0);
    }
    std::string bytes = head + data;
    // By now head holds header, masks and palette, so its size is the offset at which the pixel
    // data begins.
    for (int i = 0; i < 4; ++i) {
        bytes[2 + i] = static_cast<char>(bytes.size() >> (8 * i));
        bytes[10 + i] = static_cast<char>(head.size() >> (8 * i));
    }
    return bytes;
}

// A variant may have room for an alpha mask and still leave it zero, so both conditions are
// needed.
bool CarriesAlpha(const BmpVariant& v) { return AlphaMaskWritten(v) && v.masks[3] != 0; }

std::vector<BmpVariant> ExactVariants() {
    using F = BmpForm;
    using C = BmpCode;
    // Entries without bit fields pass no masks, since EncodeBmpVariant fills in the fixed ones for
    // 16 and 32 bits itself.
    const std::array<uint32_t, 4> none{};
    return {
        {"core-1", F::Core12, 1, C::Rgb, none, false, false},
        {"core-4", F::Core12, 4, C::Rgb, none, false, false},
        {"core-8", F::Core12, 8, C::Rgb, none, false, false},
        {"core-24", F::Core12, 24, C::Rgb, none, false, false},
        {"os2-16-8", F::Os2_16, 8, C::Rgb, none, false, false},
        {"os2-16-24", F::Os2_16, 24, C::Rgb, none, false, false},
        {"os2-64-4", F::Os2_64, 4, C::Rgb, none, false, true},
        {"os2-64-rle8", F::Os2_64, 8, C::Rle, none, false, false},
        {"info-1", F::Info40, 1, C::Rgb, none, false, false},
        {"info-2", F::Info40, 2, C::Rgb, none, false, true},
        {"info-4-short", F::Info40, 4, C::Rgb, none, false, true},
        {"info-8", F::Info40, 8, C::Rgb, none, false, false},
        {"info-8-top-down", F::Info40, 8, C::Rgb, none, true, true},
        {"info-16-555", F::Info40, 16, C::Rgb, none, false, false},
        {"info-16-565", F::Info40, 16, C::BitFields, {0xF800, 0x07E0, 0x001F, 0}, false, false},
        {"info-16-narrow", F::Info40, 16, C::BitFields, {0x0F00, 0x00F0, 0x000F, 0}, true, false},
        {"info-32", F::Info40, 32, C::Rgb, none, false, false},
        {"info-32-fields", F::Info40, 32, C::BitFields, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, false, false},
        {"info-32-wide", F::Info40, 32, C::BitFields, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, false, false},
        {"info-rle8", F::Info40, 8, C::Rle, none, false, true},
        {"info-rle4", F::Info40, 4, C::Rle, none, false, false},
        {"v2-16", F::V2_52, 16, C::BitFields, {0x7C00, 0x03E0, 0x001F, 0}, false, false},
        {"v3-32-alpha", F::V3_56, 32, C::BitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, false, false},
        {"v4-24", F::V4_108, 24, C::Rgb, none, false, false},
        {"v4-16-alpha", F::V4_108, 16, C::BitFields, {0x0F00, 0x00F0, 0x000F, 0xF000}, false, false},
        {"v5-8", F::V5_124, 8, C::Rgb, none, true, false},
        {"v5-32-alpha", F::V5_124, 32, C::BitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, true, false},
        {"v5-rle4-top-down", F::V5_124, 4, C::Rle, none, true, true},
        {"info-32-alphafields",
         F::Info40,
         32,
         C::AlphaBitFields,
         {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
         false,
         false},
        {"info-16-alphafields", F::Info40, 16, C::AlphaBitFields, {0x7C00, 0x03E0, 0x001F, 0x8000}, false, false},
    };
}
