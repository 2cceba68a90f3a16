// The floor under a cut: the least work that any cut of the sheet must do.
// It reads the whole sheet file, looks at every pixel once (counting those
// that differ from the top-left one), and writes one file per box into
// ./Frames with exactly the size of the frame the cut writes: the 54-byte
// header, then the box's rows straight from the file's bytes, each padded to
// a multiple of 4. One write call per file.
//
//   bench_floor SHEET.bmp BOXES.txt
//
// BOXES.txt holds one box a line: "XStart XEnd YStart YEnd", rows counted
// from the top as the cut reports them.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Box {
    int32_t x0, x1, y0, y1;
};

// The same hint the loader gives for its pixel block: 2 MiB pages where the
// kernel has them, so that neither side pays for page faults the other
// does not.
void AdviseLargePages(unsigned char* block, size_t size) {
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (begin + size) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

struct Buffer {
    unsigned char* bytes = nullptr;
    size_t size = 0;
    ~Buffer() { std::free(bytes); }
    unsigned char* data() const { return bytes; }
    unsigned char& operator[](size_t i) const { return bytes[i]; }
};

bool ReadWhole(const char* path, Buffer& into) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    into.size = static_cast<size_t>(st.st_size);
    into.bytes = static_cast<unsigned char*>(std::malloc(into.size + 1));
    if (!into.bytes) {
        close(fd);
        return false;
    }
    AdviseLargePages(into.bytes, into.size);
    size_t done = 0;
    while (done < into.size) {
        const ssize_t got = read(fd, into.data() + done, into.size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    return done == into.size;
}

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
void Put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

std::vector<Box> ParseBoxes(const Buffer& text) {
    std::vector<Box> boxes;
    const char* p = reinterpret_cast<const char*>(text.data());
    const char* end = p + text.size;
    int32_t v[4];
    int n = 0;
    while (p < end) {
        if (*p >= '0' && *p <= '9') {
            int32_t value = 0;
            while (p < end && *p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
            v[n++] = value;
            if (n == 4) {
                boxes.push_back({v[0], v[1], v[2], v[3]});
                n = 0;
            }
        } else {
            ++p;
        }
    }
    return boxes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_floor SHEET.bmp BOXES.txt\n");
        return 2;
    }
    Buffer sheet, boxText;
    if (!ReadWhole(argv[1], sheet) || sheet.size < 54 || !ReadWhole(argv[2], boxText)) {
        std::fprintf(stderr, "bench_floor: cannot read the inputs\n");
        return 1;
    }
    const int32_t width = static_cast<int32_t>(Le32(&sheet[18]));
    const int32_t height = static_cast<int32_t>(Le32(&sheet[22]));
    const size_t offset = Le32(&sheet[10]);
    const size_t fileRow = size_t(width) * 3 + size_t(width) % 4;
    if (width < 1 || height < 1 || offset + fileRow * size_t(height) > sheet.size) {
        std::fprintf(stderr, "bench_floor: not a bottom-up 24-bit sheet\n");
        return 1;
    }
    const unsigned char* pixels = sheet.data() + offset;

    // Every pixel once.
    const unsigned char* corner = pixels + fileRow * size_t(height - 1);
    const uint32_t background = corner[0] | (corner[1] << 8) | (uint32_t{corner[2]} << 16);
    uint64_t others = 0;
    for (int32_t r = 0; r < height; ++r) {
        const unsigned char* p = pixels + fileRow * size_t(r);
        for (int32_t x = 0; x < width; ++x, p += 3)
            others += (p[0] | (p[1] << 8) | (uint32_t{p[2]} << 16)) != background;
    }

    const std::vector<Box> boxes = ParseBoxes(boxText);
    mkdir("Frames", 0777);
    std::vector<unsigned char> frame;
    char name[32];
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        const uint32_t w = uint32_t(b.x1 - b.x0 + 1), h = uint32_t(b.y1 - b.y0 + 1);
        const size_t row = size_t(w) * 3, pad = w % 4;
        const size_t bytes = 54 + (row + pad) * h;
        frame.assign(bytes, 0);
        unsigned char* out = frame.data();
        out[0] = 'B';
        out[1] = 'M';
        Put32(out + 2, uint32_t(bytes));
        Put32(out + 10, 54);
        Put32(out + 14, 40);
        Put32(out + 18, w);
        Put32(out + 22, h);
        Put16(out + 26, 1);
        Put16(out + 28, 24);
        Put32(out + 34, uint32_t(bytes - 54));
        out += 54;
        // The bottom row first, as the file holds the sheet.
        for (int32_t y = b.y1; y >= b.y0; --y, out += row + pad)
            std::memcpy(out, pixels + fileRow * size_t(height - 1 - y) + size_t(b.x0) * 3, row);
        std::snprintf(name, sizeof name, "Frames/%05zu.bmp", i);
        const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || write(fd, frame.data(), bytes) != static_cast<ssize_t>(bytes) || close(fd) != 0) {
            std::fprintf(stderr, "bench_floor: cannot write %s\n", name);
            return 1;
        }
    }
    std::printf("%llu pixels differ from the background; %zu frames\n", static_cast<unsigned long long>(others),
                boxes.size());
    return 0;
}
