// RLE8 and RLE4 pixel data: runs of one index (two alternating ones for
// RLE4), absolute runs, end of line, end of bitmap and delta moves. Pixels
// that the codes pass over are transparent.
#include "sheet/bmp_rle.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/file_chunk.h"
#include "sheet/sheet_read.h"

namespace {

// The codes from the file, read a chunk at a time.
class CodeReader {
public:
    CodeReader(const ReadOnlyFile& file, int64_t from, int64_t end)
        : file_(file), next_(from), end_(end), buffer_(new unsigned char[kFileChunkBytes]) {}

    // Makes n bytes from the cursor available; false at the end of the file
    // or on a read error (error() tells which). A file that ends before its
    // size said (it shrank) ends where the reading stopped.
    bool Need(size_t n) {
        if (used_ + n <= filled_) return true;
        std::memmove(buffer_.get(), buffer_.get() + used_, filled_ - used_);
        filled_ -= used_;
        used_ = 0;
        const size_t want =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kFileChunkBytes - filled_), end_ - next_));
        if (want > 0) {
            std::string reason;  // a read error is told by where it happened
            const int64_t got = ReadSheetPrefix(file_, buffer_.get() + filled_, want, next_, reason);
            if (got < 0) {
                error_ = true;
                return false;
            }
            filled_ += static_cast<size_t>(got);
            next_ += got;
            if (static_cast<size_t>(got) < want) end_ = next_;
        }
        return used_ + n <= filled_;
    }
    const unsigned char* At() const { return buffer_.get() + used_; }
    void Skip(size_t n) { used_ += n; }
    // The file offset of the cursor.
    int64_t Offset() const { return next_ - static_cast<int64_t>(filled_ - used_); }
    bool error() const { return error_; }
    // Where the file ends.
    int64_t End() const { return end_; }

private:
    const ReadOnlyFile& file_;
    int64_t next_, end_;
    std::unique_ptr<unsigned char[]> buffer_;  // the codes from the file, not zeroed
    size_t used_ = 0, filled_ = 0;
    bool error_ = false;
};

class RleDecoder {
public:
    RleDecoder(RunState& run, const SheetHeader& h, StageProgress& progress)
        : run_(run), h_(h), four_(h.coding == BmpCoding::Rle4), progress_(progress) {
        name_ = four_ ? "RLE4" : "RLE8";
        checkIndex_ = h.paletteSize < (four_ ? 16u : 256u);
        transparent_ = BitmapPixel(0, 0, 0, 0);
    }

    std::string Decode(const ReadOnlyFile& file) {
        CodeReader in(file, h_.dataOffset, h_.fileSize);
        for (;;) {
            const int64_t at = in.Offset();
            if (!in.Need(2)) return CutShort(in, at, "inside the %s code at byte %lld");
            const uint32_t count = in.At()[0], value = in.At()[1];
            in.Skip(2);
            if (count > 0) {  // a run of one index, or of two alternating ones
                if (std::string reason = Room(at, count); !reason.empty()) return reason;
                const uint32_t first = four_ ? value >> 4 : value, second = four_ ? value & 15 : value;
                if (checkIndex_ && (first >= h_.paletteSize || (count > 1 && second >= h_.paletteSize)))
                    return BadIndex(first >= h_.paletteSize ? x_ : x_ + 1, first >= h_.paletteSize ? first : second);
                const uint32_t a = h_.palette[first], b = h_.palette[second];
                char* dst = Row() + 4 * static_cast<size_t>(x_);
                if (a == b) {
                    for (uint32_t i = 0; i < count; ++i) std::memcpy(dst + 4 * i, &a, 4);
                } else {
                    const uint32_t pair[2] = {a, b};
                    for (uint32_t i = 0; i + 1 < count; i += 2) std::memcpy(dst + 4 * i, pair, 8);
                    if (count % 2 != 0) std::memcpy(dst + 4 * (count - 1), &a, 4);
                }
                x_ += static_cast<int32_t>(count);
            } else if (value == 0) {  // end of line
                if (row_ >= h_.rows)
                    return Format("the %s end-of-line code at byte %lld comes after the last of its %d rows", name_,
                                  static_cast<long long>(at), h_.rows);
                Pass(h_.width - x_);
                ++row_;
                x_ = 0;
                progress_.Advance(row_);
            } else if (value == 1) {  // end of bitmap
                while (row_ < h_.rows) {
                    Pass(h_.width - x_);
                    ++row_;
                    x_ = 0;
                }
                break;
            } else if (value == 2) {  // delta: move right and on to later rows
                if (!in.Need(2)) return CutShort(in, at, "inside the %s delta code at byte %lld");
                const int32_t dx = in.At()[0], dy = in.At()[1];
                in.Skip(2);
                const int32_t x = x_ + dx;
                if (x > h_.width || row_ + dy >= h_.rows)
                    return Format(
                        "the %s delta code at byte %lld moves by %d, %d from x %d of stored row %d, out of its %d x %d "
                        "pixels",
                        name_, static_cast<long long>(at), dx, dy, x_, row_, h_.width, h_.rows);
                for (int32_t i = 0; i < dy; ++i) {
                    Pass(h_.width - x_);
                    ++row_;
                    x_ = 0;
                }
                Pass(x - x_);
                x_ = x;
            } else {  // an absolute run of value indexes, padded to an even byte count
                const size_t bytes = four_ ? (value + 1) / 2 : value;
                if (!in.Need(bytes + bytes % 2)) return CutShort(in, at, "inside the %s absolute run at byte %lld");
                if (std::string reason = Room(at, value); !reason.empty()) return reason;
                const unsigned char* src = in.At();
                char* dst = Row() + 4 * static_cast<size_t>(x_);
                for (uint32_t i = 0; i < value; ++i, dst += 4) {
                    const uint32_t index = four_ ? (i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 15) : src[i];
                    if (checkIndex_ && index >= h_.paletteSize) return BadIndex(x_ + static_cast<int32_t>(i), index);
                    std::memcpy(dst, &h_.palette[index], 4);
                }
                in.Skip(bytes + bytes % 2);
                x_ += static_cast<int32_t>(value);
            }
        }
        run_.SheetAlpha = passed_;
        return "";
    }

private:
    // The Bitmap row of the stored row the codes are at.
    char* Row() const {
        const int32_t y = Y(row_);
        return run_.Bitmap + static_cast<size_t>(y) * static_cast<size_t>(run_.BitmapLine);
    }
    // The image row (from the top) of a stored row.
    int32_t Y(int32_t row) const { return h_.height > 0 ? h_.rows - 1 - row : row; }

    // Whether count pixels fit from the cursor to the end of its row.
    std::string Room(int64_t at, uint32_t count) const {
        if (row_ >= h_.rows)
            return Format("the %s code at byte %lld comes after the last of its %d rows", name_,
                          static_cast<long long>(at), h_.rows);
        if (x_ + static_cast<int64_t>(count) > h_.width)
            return Format(
                "the %s code at byte %lld sets %u pixels from x %d of row y %d, past the end of the row at x %d", name_,
                static_cast<long long>(at), count, x_, Y(row_), h_.width - 1);
        return "";
    }

    // Leaves count pixels from the cursor transparent; the cursor stays.
    void Pass(int32_t count) {
        if (count <= 0 || row_ >= h_.rows) return;
        passed_ = true;
        char* dst = Row() + 4 * static_cast<size_t>(x_);
        for (int32_t i = 0; i < count; ++i, dst += 4) std::memcpy(dst, &transparent_, 4);
    }

    std::string BadIndex(int32_t x, uint32_t index) const { return BadPaletteIndex(x, Y(row_), index, h_.paletteSize); }

    std::string CutShort(const CodeReader& in, int64_t at, const char* what) const {
        if (in.error()) return Format("its %s codes cannot be read at byte %lld", name_, static_cast<long long>(at));
        if (at >= in.End())
            return Format("the file ends at byte %lld, before the %s end-of-bitmap code",
                          static_cast<long long>(in.End()), name_);
        return Format("the file ends at byte %lld ", static_cast<long long>(in.End())) +
               Format(what, name_, static_cast<long long>(at));
    }

    RunState& run_;
    const SheetHeader& h_;
    const bool four_;
    StageProgress& progress_;
    const char* name_;
    bool checkIndex_;
    uint32_t transparent_;
    int32_t x_ = 0;
    int32_t row_ = 0;  // the stored row, from the first in the file
    bool passed_ = false;
};

}  // namespace

std::string LoadRleSheet(RunState& run, const ReadOnlyFile& file, const SheetHeader& header, StageProgress& progress) {
    std::string reason = RleDecoder(run, header, progress).Decode(file);
    if (reason.empty()) run.BitmapLoc = run.BitmapSize;
    return reason;
}
