// The floor under the cut of a PNG sheet: the least work that any cut of it
// through the same library must do. It reads the sheet file whole, decodes
// it with libspng in one pass into 8-bit RGBA, looks at every pixel once
// (counting those that differ from the top-left one, all fully transparent
// pixels counting as one colour), and writes one PNG per box into ./Frames,
// encoded as the program encodes its frames (output/png_frame_settings.h):
// RGBA rows straight from the decoded image when the sheet has transparency,
// RGB rows otherwise, each Sub-filtered, the whole frame deflated at once
// by libdeflate into one IDAT. One write call per file.
//
//   bench_png_floor SHEET.png BOXES.txt
//
// BOXES.txt holds one box a line: "XStart XEnd YStart YEnd", as the cut
// reports them.
#include <fcntl.h>
#include <libdeflate.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "output/png_frame_settings.h"

namespace {

struct Box {
    int32_t x0, x1, y0, y1;
};

bool ReadWhole(const char* path, std::vector<unsigned char>& into) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    into.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < into.size()) {
        const ssize_t got = read(fd, into.data() + done, into.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    return done == into.size();
}

std::vector<Box> ParseBoxes(const std::vector<unsigned char>& text) {
    std::vector<Box> boxes;
    int32_t v[4];
    int n = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] >= '0' && text[i] <= '9') {
            int32_t value = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
            v[n++] = value;
            if (n == 4) {
                boxes.push_back({v[0], v[1], v[2], v[3]});
                n = 0;
            }
        } else {
            ++i;
        }
    }
    return boxes;
}

void PutBe32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// A chunk of the type and data at the end of out.
void Chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, size_t size) {
    const size_t at = out.size();
    out.resize(at + 12 + size);
    PutBe32(&out[at], static_cast<uint32_t>(size));
    std::memcpy(&out[at + 4], type, 4);
    if (size > 0) std::memcpy(&out[at + 8], data, size);
    PutBe32(&out[at + 8 + size], libdeflate_crc32(0, &out[at + 4], 4 + size));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_png_floor SHEET.png BOXES.txt\n");
        return 2;
    }
    std::vector<unsigned char> file, boxText;
    if (!ReadWhole(argv[1], file) || !ReadWhole(argv[2], boxText)) {
        std::fprintf(stderr, "bench_png_floor: cannot read the inputs\n");
        return 1;
    }

    spng_ctx* decoder = spng_ctx_new(0);
    spng_set_png_buffer(decoder, file.data(), file.size());
    spng_set_image_limits(decoder, 1u << 30, 1u << 30);
    spng_ihdr ihdr{};
    size_t size = 0;
    if (spng_get_ihdr(decoder, &ihdr) != 0 || spng_decoded_image_size(decoder, SPNG_FMT_RGBA8, &size) != 0) {
        std::fprintf(stderr, "bench_png_floor: %s is not a PNG it can read\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> image(size);
    if (spng_decode_image(decoder, image.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
        std::fprintf(stderr, "bench_png_floor: %s does not decode\n", argv[1]);
        return 1;
    }
    spng_ctx_free(decoder);
    const size_t width = ihdr.width, height = ihdr.height, line = width * 4;

    // Every pixel once.
    uint32_t background;
    std::memcpy(&background, image.data(), 4);
    if ((background >> 24) == 0) background = 0;
    uint64_t others = 0;
    bool alpha = false;
    for (size_t i = 0; i < width * height; ++i) {
        uint32_t p;
        std::memcpy(&p, &image[4 * i], 4);
        const uint32_t a = p >> 24;
        alpha |= a != 255;
        others += (a == 0 ? 0 : p) != background;
    }

    const std::vector<Box> boxes = ParseBoxes(boxText);
    mkdir("Frames", 0777);
    std::vector<unsigned char> frame, filtered, deflated;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kPngFrameDeflateLevel);
    char name[32];
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        const auto w = static_cast<uint32_t>(b.x1 - b.x0 + 1), h = static_cast<uint32_t>(b.y1 - b.y0 + 1);
        const size_t pixelBytes = alpha ? 4 : 3, rowBytes = pixelBytes * w;
        filtered.resize((rowBytes + 1) * h);
        for (uint32_t y = 0; y < h; ++y) {
            const unsigned char* in = &image[size_t(b.y0 + y) * line + size_t(b.x0) * 4];
            unsigned char* out = &filtered[y * (rowBytes + 1)];
            *out++ = 1;  // Sub
            for (size_t x = 0; x < w; ++x)
                for (size_t c = 0; c < pixelBytes; ++c)
                    out[x * pixelBytes + c] =
                        static_cast<unsigned char>(in[4 * x + c] - (x > 0 ? in[4 * (x - 1) + c] : 0));
        }
        deflated.resize(libdeflate_zlib_compress_bound(compressor, filtered.size()));
        deflated.resize(
            libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), deflated.data(), deflated.size()));
        static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        frame.assign(kSignature, kSignature + 8);
        unsigned char header[13] = {};
        PutBe32(header, w);
        PutBe32(header + 4, h);
        header[8] = 8;
        header[9] = alpha ? 6 : 2;
        Chunk(frame, "IHDR", header, sizeof header);
        Chunk(frame, "IDAT", deflated.data(), deflated.size());
        Chunk(frame, "IEND", nullptr, 0);
        const bool encoded = !deflated.empty();
        std::snprintf(name, sizeof name, "Frames/%05zu.png", i);
        const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (!encoded || fd < 0 || write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()) ||
            close(fd) != 0) {
            std::fprintf(stderr, "bench_png_floor: cannot write %s\n", name);
            return 1;
        }
    }
    libdeflate_free_compressor(compressor);
    std::printf("%llu pixels differ from the background; %zu frames\n", static_cast<unsigned long long>(others),
                boxes.size());
    return 0;
}
