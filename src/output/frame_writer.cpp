#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "output/output.h"
#include "work_buffer.h"

namespace {

constexpr int32_t kBoxRecord = 16;
constexpr uint32_t kHeaderSize = 54;
// Bytes gathered before each write call: large enough that writing a frame
// costs little more than the copy, small enough to stay in cache.
constexpr size_t kChunkSize = size_t{1} << 20;

struct FrameBox {
    int32_t xStart, xEnd, yStart, yEnd;
};

bool InsideSheet(const RunState& run, const FrameBox& box) {
    if (run.Bitmap == nullptr || run.BitmapLine <= 0) return false;
    return 0 <= box.xStart && box.xStart <= box.xEnd && box.xEnd < run.SheetWidth() && 0 <= box.yStart &&
           box.yStart <= box.yEnd && box.yEnd < run.SheetHeight();
}

void PutLe16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void PutLe32(unsigned char* at, uint32_t value) {
    PutLe16(at, value);
    PutLe16(at + 2, value >> 16);
}

// Copies the three colour bytes of each of count pixels (4 bytes each, the
// first always 0) to target, 3 bytes per pixel. Each pixel goes out as one
// 4-byte store whose last byte the next pixel overwrites, so target must
// have one byte to spare behind the 3 * count bytes.
void CopyColourBytes(unsigned char* target, const unsigned char* source, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, source, 4);
        if constexpr (std::endian::native == std::endian::little) {
            pixel >>= 8;
        } else {
            pixel <<= 8;
        }
        std::memcpy(target, &pixel, 4);
        target += 3;
        source += 4;
    }
}

// Writes every byte, going on after short writes and interrupted calls.
bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Streams one frame file through a chunk buffer: the 54-byte header, then
// the frame's rows from the bottom row up, three colour bytes per pixel and
// each row padded with zeros to a multiple of 4. The box sits in the frame
// where place says; the pixels around it are copied from blank.
class FrameFile {
public:
    FrameFile(int fd, unsigned char* chunk) : fd_(fd), chunk_(chunk) {}

    bool Write(const RunState& run, const FrameBox& box, const FramePlacement& place, const unsigned char* blank) {
        if (place.width > INT32_MAX || place.height > INT32_MAX) return false;
        const uint32_t width = static_cast<uint32_t>(place.width);
        const uint32_t height = static_cast<uint32_t>(place.height);
        const uint32_t padding = width % 4;
        const uint64_t rowBytes = uint64_t{3} * width + padding;
        const uint64_t fileBytes = kHeaderSize + rowBytes * height;
        if (fileBytes > UINT32_MAX) return false;  // beyond what the size fields can say

        unsigned char* header = chunk_;
        std::memset(header, 0, kHeaderSize);
        header[0] = 'B';
        header[1] = 'M';
        PutLe32(header + 2, static_cast<uint32_t>(fileBytes));
        PutLe32(header + 10, kHeaderSize);
        PutLe32(header + 14, 40);
        PutLe32(header + 18, width);
        PutLe32(header + 22, height);
        PutLe16(header + 26, 1);
        PutLe16(header + 28, 24);
        PutLe32(header + 34, static_cast<uint32_t>(fileBytes) - kHeaderSize);
        used_ = kHeaderSize;

        const auto* bitmap = reinterpret_cast<const unsigned char*>(run.Bitmap);
        const size_t line = static_cast<size_t>(run.BitmapLine);
        const size_t boxWidth = static_cast<size_t>(box.xEnd - box.xStart) + 1;
        const int64_t boxHeight = int64_t{box.yEnd} - box.yStart + 1;
        const size_t before = static_cast<size_t>(place.x);
        const size_t after = width - before - boxWidth;
        for (int64_t row = int64_t{height} - 1; row >= 0; --row) {
            const int64_t boxRow = row - place.y;
            if (boxRow < 0 || boxRow >= boxHeight) {
                if (!Put(blank, width)) return false;
            } else {
                const size_t y = static_cast<size_t>(box.yStart + boxRow);
                const unsigned char* source = bitmap + y * line + size_t{4} * static_cast<size_t>(box.xStart);
                if (!Put(blank, before) || !Put(source, boxWidth) || !Put(blank, after)) return false;
            }
            if (kChunkSize - used_ < 3 && !Flush()) return false;
            std::memset(chunk_ + used_, 0, padding);
            used_ += padding;
        }
        return Flush();
    }

private:
    // Adds the colour bytes of count pixels.
    bool Put(const unsigned char* source, size_t count) {
        while (count > 0) {
            if (kChunkSize - used_ < 3 && !Flush()) return false;
            const size_t n = std::min(count, (kChunkSize - used_) / 3);
            CopyColourBytes(chunk_ + used_, source, n);
            source += 4 * n;
            used_ += 3 * n;
            count -= n;
        }
        return true;
    }

    bool Flush() {
        const bool ok = WriteAll(fd_, chunk_, used_);
        used_ = 0;
        return ok;
    }

    int fd_;
    unsigned char* chunk_;
    size_t used_ = 0;
};

// Creates (or replaces) the named file and writes the frame into it. A file
// that could not be written whole is removed again.
bool WriteFrame(const RunState& run, const FrameBox& box, const FramePlacement& place, const unsigned char* blank,
                const std::string& name, unsigned char* chunk) {
    if (!InsideSheet(run, box)) return false;
    // O_NONBLOCK: a FIFO standing at the frame's path fails the frame
    // instead of waiting for a reader; regular files are not affected.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return false;
    const bool written = FrameFile(fd, chunk).Write(run, box, place, blank);
    const bool closed = ::close(fd) == 0;
    if (written && closed) return true;
    ::unlink(name.c_str());
    return false;
}

}  // namespace

std::string FolderLabel(const std::string& folder) {
    return folder.size() > 2 && folder.compare(0, 2, "./") == 0 ? folder.substr(2) : folder;
}

void WriteFrames(RunState& run, const FrameOutput& output) {
    std::fprintf(run.Console, " -> Creating bitmap frames in the \"%s\" folder:\n", FolderLabel(output.folder).c_str());
    // An existing folder is used as it is; if none can be made, every frame
    // below fails on its own.
    // The folders above it are made too.
    for (size_t slash = output.folder.find('/', 1); slash != std::string::npos;
         slash = output.folder.find('/', slash + 1)) {
        ::mkdir(output.folder.substr(0, slash).c_str(), 0777);
    }
    ::mkdir(output.folder.c_str(), 0777);

    // One byte behind the chunk for the spare byte of the last pixel's store.
    const std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunkSize + 1]);
    // A row of the pixels around the boxes: the background colour, or
    // transparency where the sheet has it.
    const LargestBox largest = FindLargestBox(run);
    std::vector<uint32_t> blank;
    const bool padded = output.region.margin > 0 || output.region.sameSize;
    if (padded && run.Bitmap != nullptr) {
        static const unsigned char kTransparent[4] = {0xFF, 0, 0, 0};
        uint32_t background;
        std::memcpy(&background, run.SheetAlpha ? reinterpret_cast<const char*>(kTransparent) : run.Bitmap, 4);
        blank.assign(static_cast<size_t>(largest.width + 2 * int64_t{output.region.margin}), background);
    }
    int32_t frame = 0;
    run.CoordinateLoc = 0;
    while (run.CoordinateSize - run.CoordinateLoc >= kBoxRecord) {
        FrameBox box{};
        box.xStart = ReadWord(run.Coordinate, run.CoordinateLoc);
        box.xEnd = ReadWord(run.Coordinate, run.CoordinateLoc);
        box.yStart = ReadWord(run.Coordinate, run.CoordinateLoc);
        box.yEnd = ReadWord(run.Coordinate, run.CoordinateLoc);
        std::fprintf(run.Console, "    Writing frame %.5d...   ", frame);
        const std::string name = FrameFileName(output.folder, frame);
        const FramePlacement place = PlaceBox(output.region, int64_t{box.xEnd} - box.xStart + 1,
                                              int64_t{box.yEnd} - box.yStart + 1, largest);
        const auto* around = reinterpret_cast<const unsigned char*>(blank.data());
        if (WriteFrame(run, box, place, around, name, chunk.get())) {
            std::fputs("Complete\n", run.Console);
        } else {
            std::fputs("Failed (Could not write the file)\n", run.Console);
            if (run.Errors != nullptr) std::fprintf(run.Errors, "ZazoveVur: %s: could not write the frame\n", name.c_str());
            run.FrameFailed = true;
        }
        ++frame;
    }
}
