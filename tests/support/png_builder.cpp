/*
 * Makes a picture from a seed and has libpng write it into a string, and cuts such file bytes into
 * chunks and joins them again. RandomPng fills a PngImage with unpacked 16-bit samples, which
 * EncodePng packs into rows of the file's bit depth. SplitPng drops the lengths and checksums and
 * JoinPng computes them anew, so a chunk edited between the two calls still gets a matching length
 * and CRC. GetBe32 and PutBe32 read and write the big-endian numbers this needs.
 */
#include "support/png_builder.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "support/sheet_gen.h"

int PngImage::Channels(int colourType) {
    switch (colourType) {
        case 0:
        case 3: return 1;
        case 4: return 2;
        case 2: return 3;
        default: return 4;
    }
}

// Draws samples first, then palette entries or alpha, from one generator, so adding or reordering
// a draw changes the picture that a seed gives. Width and height must not be 0 when
// withTransparency is set, as the first pixel is then read or written.
PngImage RandomPng(uint64_t seed, int colourType, int bitDepth, bool interlaced, bool withTransparency, uint32_t width,
                   uint32_t height) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.colourType = colourType;
    image.bitDepth = bitDepth;
    image.interlaced = interlaced;
    SheetRng rng(seed);
    const int channels = PngImage::Channels(colourType);
    // 32 bits wide because 16-bit samples give 65536, one more than a uint16_t holds.
    const uint32_t limit = uint32_t{1} << bitDepth;
    const size_t pixels = size_t{width} * height;
    image.samples.resize(pixels * channels);
    // Few distinct values, so that equal colours and runs turn up.
    for (auto& s : image.samples) s = static_cast<uint16_t>(rng.Chance(1, 3) ? rng.Next() % limit : limit - 1);
    const bool hasAlpha = colourType == 4 || colourType == 6;
    if (colourType == 3) {
        image.palette.resize(limit);
        for (auto& entry : image.palette)
            for (auto& c : entry) c = static_cast<uint8_t>(rng.Next());
        if (withTransparency) {
            image.paletteAlpha = {0, 128, 255};
            // A 1-bit palette has 2 entries, so its alpha list is cut to {0, 128}: tRNS may not be
            // longer than the palette. Index 0 keeps alpha 0, and giving the first sample that
            // index makes the top-left pixel transparent.
            image.paletteAlpha.resize(std::min<uint32_t>(limit, 3));
            image.samples[0] = 0;
        }
    } else if (hasAlpha) {
        for (size_t p = 0; p < pixels; ++p) {
            // Alpha is a pixel's last channel: with 4 channels, pixel 2 has it at 2 * 4 + 3 = 11.
            uint16_t& alpha = image.samples[p * channels + channels - 1];
            alpha = withTransparency ? (rng.Chance(1, 3) ? 0 : static_cast<uint16_t>(rng.Next() % limit))
                                     : static_cast<uint16_t>(limit - 1);
        }
        if (withTransparency) image.samples[channels - 1] = 0;
    } else if (withTransparency) {
        std::array<uint16_t, 3> key{};
        // Grey has one channel, so key[1] and key[2] stay 0 there.
        for (int c = 0; c < channels; ++c) key[c] = image.samples[c];
        image.key = key;
        // A 16-bit pixel that differs from the key only in its low bytes
        // would read as the key at 8 bits yet stay opaque: make it the key.
        for (size_t p = 0; p < pixels; ++p) {
            uint16_t* px = &image.samples[p * channels];
            bool nearKey = true;
            for (int c = 0; c < channels; ++c) nearKey = nearKey && (px[c] >> 8) == (key[c] >> 8);
            if (nearKey || rng.Chance(1, 8))
                for (int c = 0; c < channels; ++c) px[c] = key[c];
        }
    }
    return image;
}

namespace {

// The io pointer is the output string that EncodePng registers with png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// Has to be passed although it does nothing: given a null flush function, libpng falls back to its
// own, which treats the io pointer as a FILE*.
void NoFlush(png_structp) {}

// libpng requires that its error handler does not return. Throwing leaves libpng and reaches the
// catch in EncodePng, which frees the structs.
[[noreturn]] void Fail(png_structp, png_const_charp message) { throw std::runtime_error(message); }

}  // namespace

// Expects width * channels * height samples in the image; the loop below indexes them without a
// check.
std::string EncodePng(const PngImage& image, int zlibLevel, int filters) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, nullptr);
    png_infop info = png_create_info_struct(png);
    try {
        png_set_write_fn(png, &out, AppendBytes, NoFlush);
        png_set_compression_level(png, zlibLevel);
        if (filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
        png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
                     image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> palette;
        for (const auto& e : image.palette) palette.push_back({e[0], e[1], e[2]});
        if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (!image.paletteAlpha.empty())
            png_set_tRNS(png, info, image.paletteAlpha.data(), static_cast<int>(image.paletteAlpha.size()), nullptr);
        if (image.key) {
            // Grey and RGB fields are both filled, as libpng reads the ones that fit the colour
            // type.
            png_color_16 key{};
            key.gray = (*image.key)[0];
            key.red = (*image.key)[0];
            key.green = (*image.key)[1];
            key.blue = (*image.key)[2];
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
        // Writes the chunks that precede the pixels, so the palette and transparency must be set
        // by now.
        png_write_info(png, info);

        // Rows packed as the file stores them: samples below 8 bits packed
        // from the high bits down, 16-bit samples big-endian.
        const int channels = PngImage::Channels(image.colourType);
        const size_t rowSamples = size_t{image.width} * channels;
        // Rounded up to whole bytes: 23 one-bit samples take (23 + 7) / 8 = 3 bytes.
        const size_t rowBytes = (rowSamples * image.bitDepth + 7) / 8;
        // Zeroed because samples below 8 bits are ORed in; the unused bits at a row's end stay 0.
        std::vector<std::vector<png_byte>> rows(image.height, std::vector<png_byte>(rowBytes, 0));
        for (uint32_t y = 0; y < image.height; ++y) {
            const uint16_t* in = &image.samples[y * rowSamples];
            png_byte* row = rows[y].data();
            for (size_t i = 0; i < rowSamples; ++i) {
                if (image.bitDepth == 16) {
                    row[2 * i] = static_cast<png_byte>(in[i] >> 8);
                    row[2 * i + 1] = static_cast<png_byte>(in[i]);
                } else if (image.bitDepth == 8) {
                    row[i] = static_cast<png_byte>(in[i]);
                } else {
                    // At depth 2, sample 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 =
                    // 4, so it lands in bits 5 and 4.
                    const size_t bit = i * image.bitDepth;
                    row[bit / 8] |= static_cast<png_byte>(in[i] << (8 - image.bitDepth - bit % 8));
                }
            }
        }
        // png_write_image wants the whole picture at once, since an interlaced file goes over the
        // rows in several passes.
        std::vector<png_bytep> pointers;
        for (auto& r : rows) pointers.push_back(r.data());
        png_write_image(png, pointers.data());
        png_write_end(png, nullptr);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

// Without the cast to unsigned char, a byte such as 0x89 could be sign-extended and overwrite the
// bytes already gathered. A read past the end throws std::out_of_range.
uint32_t GetBe32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return v;
}

// Overwrites four bytes that must already exist; at() throws rather than growing the string.
void PutBe32(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>(value >> (24 - 8 * i));
}

namespace {
// The array also holds a terminating NUL, so its users pass the length 8 themselves.
constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
}

// Does not compare the stored checksums with the data. A tail of fewer than 4 bytes makes GetBe32
// throw std::out_of_range instead of runtime_error.
std::vector<PngChunk> SplitPng(const std::string& file) {
    if (file.compare(0, 8, kSignature, 8) != 0) throw std::runtime_error("not a PNG");
    std::vector<PngChunk> chunks;
    for (size_t at = 8; at < file.size();) {
        const uint32_t length = GetBe32(file, at);
        // The 12 bytes are length, type and CRC, 4 each. Widening to size_t keeps a length near
        // 2^32 from wrapping, and the subtraction cannot go below 0 while the loop condition
        // holds.
        if (file.size() - at < size_t{length} + 12) throw std::runtime_error("chunk past the end");
        chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
        at += size_t{length} + 12;
    }
    return chunks;
}

std::string JoinPng(const std::vector<PngChunk>& chunks) {
    std::string out(kSignature, 8);
    for (const auto& c : chunks) {
        std::string piece(4, '\0');
        PutBe32(piece, 0, static_cast<uint32_t>(c.data.size()));
        piece += c.type + c.data;
        // The CRC covers type and data but not the length field, hence the 4 bytes skipped. A
        // chunk without data gives a piece of 12 bytes.
        const auto* typed = reinterpret_cast<const Bytef*>(piece.data() + 4);
        const uLong crc = crc32(0, typed, static_cast<uInt>(piece.size() - 4));
        piece.append(4, '\0');
        PutBe32(piece, piece.size() - 4, static_cast<uint32_t>(crc));
        out += piece;
    }
    return out;
}

// Follows the length fields without checking signature or checksums, so it also works on a file
// whose chunk data was altered. A length that leads past the end stops the loop and gives npos.
// The chunk's data starts 8 bytes after the offset returned.
size_t FindChunk(const std::string& file, const std::string& type) {
    for (size_t at = 8; at + 8 <= file.size();) {
        if (file.compare(at + 4, 4, type) == 0) return at;
        at += size_t{GetBe32(file, at)} + 12;
    }
    return std::string::npos;
}
