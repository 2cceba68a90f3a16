#include "output/preview_writer.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/background.h"
#include "core/box_list.h"
#include "core/hidden_colours.h"
#include "core/progress.h"
#include "format/bmp_format.h"
#include "format/spng_context.h"
#include "output/bmp_frame_header.h"
#include "output/output_file.h"
#include "output/png_frame_settings.h"
#include "res/digit_font.h"

namespace {

// Something drawn over the sheet, covering rows top to bottom (inclusive):
// a box's outline, or the frame number of a box.
struct Mark {
    int32_t top = 0, bottom = 0;
    int32_t left = 0, right = 0;  // the box's columns, or where the number starts
    bool outline = true;
    std::string digits;  // the frame number
};

// Pixels of the sheet: 4 bytes, the first 255 - alpha, then blue, green, red.
struct SheetPixels {
    const unsigned char* bytes;
    size_t line;
    int32_t width, height;

    const unsigned char* At(int32_t x, int32_t y) const {
        return bytes + static_cast<size_t>(y) * line + size_t{4} * static_cast<size_t>(x);
    }
};

// The frame number's place: above the box, else below it, else inside its
// top-left corner; moved left where it would pass the right edge.
Mark NumberMark(int32_t frame, int32_t xStart, int32_t yStart, int32_t yEnd, int32_t width, int32_t height) {
    Mark mark;
    mark.outline = false;
    mark.digits = std::to_string(frame);
    const int32_t textWidth = digit_font::kAdvance * static_cast<int32_t>(mark.digits.size()) - 1;
    if (yStart - 1 - digit_font::kHeight >= 0) {
        mark.top = yStart - 1 - digit_font::kHeight;
        mark.left = xStart;
    } else if (yEnd + 2 + digit_font::kHeight <= height) {
        mark.top = yEnd + 2;
        mark.left = xStart;
    } else {
        mark.top = yStart + 2;
        mark.left = xStart + 2;
    }
    mark.left = std::max(0, std::min(mark.left, width - textWidth));
    mark.bottom = std::min(height - 1, mark.top + digit_font::kHeight - 1);
    mark.right = mark.left + textWidth - 1;
    return mark;
}

int WriteToSink(spng_ctx*, void* user, void* data, size_t length) {
    return static_cast<ByteSink*>(user)->Write(data, length) ? 0 : SPNG_IO_ERROR;
}

// The loud colours an outline or a tint may take, in the order they are
// preferred, as 0xRRGGBB.
constexpr uint32_t kLoudColours[] = {0xFF00FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFFFF00, 0x0000FF};
constexpr size_t kLoudCount = sizeof kLoudColours / sizeof kLoudColours[0];

// How many pixels of the sheet are each of kLoudColours, opaque.
void CountLoudColours(const RunState& run, uint64_t (&uses)[kLoudCount]) {
    // As the first 4 bytes of a pixel read little-endian would hold them.
    uint32_t wanted[kLoudCount];
    for (size_t i = 0; i < kLoudCount; ++i) {
        const uint32_t c = kLoudColours[i];
        const unsigned char bytes[4] = {0, static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                        static_cast<unsigned char>(c >> 16)};
        std::memcpy(&wanted[i], bytes, 4);
    }
    for (uint64_t& use : uses) use = 0;
    for (int32_t at = 0; run.BitmapSize - at >= 4; at += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, run.Bitmap + at, 4);
        for (size_t i = 0; i < kLoudCount; ++i) uses[i] += pixel == wanted[i];
    }
}

// Half the pixel's colour, over mid grey by its alpha, and half the tint.
void Tint(const unsigned char* source, const unsigned char tint[3], unsigned char* target) {
    const int alpha = 255 - source[0];
    const unsigned char colour[3] = {source[3], source[2], source[1]};
    for (int c = 0; c < 3; ++c) {
        const int over = (colour[c] * alpha + 128 * (255 - alpha) + 127) / 255;
        target[c] = static_cast<unsigned char>((over + tint[c] + 1) / 2);
    }
}

void Ink(uint32_t colour, unsigned char ink[3]) {
    ink[0] = static_cast<unsigned char>(colour >> 16);
    ink[1] = static_cast<unsigned char>(colour >> 8);
    ink[2] = static_cast<unsigned char>(colour);
}

// Takes the preview's rows, top to bottom, each RGB or RGBA, and encodes
// them: as a PNG of the same channels, or as a 24-bit BMP of their colours
// stored top row first (a negative height), so that neither holds more than
// a row at a time. The BMP drops alpha: a transparent pixel shows the colour
// it hides, as the PNG's colour channels hold it.
class PreviewRows {
public:
    PreviewRows(ByteSink& sink, int32_t width, int32_t height, bool alpha)
        : sink_(sink), width_(width), height_(height), channels_(alpha ? 4 : 3) {}

    std::string StartPng() {
        ctx_.reset(spng_ctx_new(SPNG_CTX_ENCODER));
        if (!ctx_) return "out of memory";
        spng_ihdr ihdr{};
        ihdr.width = static_cast<uint32_t>(width_);
        ihdr.height = static_cast<uint32_t>(height_);
        ihdr.bit_depth = 8;
        ihdr.color_type = channels_ == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
        // A preview is looked at once, like a frame: encoded as fast as frames
        // are rather than as small as can be.
        spng_set_option(ctx_.get(), SPNG_IMG_COMPRESSION_LEVEL, kPngFrameZlibLevel);
        spng_set_option(ctx_.get(), SPNG_FILTER_CHOICE, kPngFrameFilter);
        int error = spng_set_png_stream(ctx_.get(), WriteToSink, &sink_);
        if (error == 0) error = spng_set_ihdr(ctx_.get(), &ihdr);
        if (error == 0)
            error =
                spng_encode_image(ctx_.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
        return error != 0 ? spng_strerror(error) : "";
    }

    std::string StartBmp() {
        const FramePlacement place{width_, height_, 0, 0};
        // Each row is padded with zeros to a multiple of 4 bytes.
        const auto rowBytes = [](uint32_t width) { return uint64_t{3} * width + width % 4; };
        constexpr uint32_t kHeaderSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;
        uint32_t fileBytes = 0;
        std::string reason;
        if (!BmpFileBytes(place, kHeaderSize, rowBytes, fileBytes, reason)) return reason;
        unsigned char header[kHeaderSize];
        PutBmpHeaders(header, kHeaderSize, kBmpInfoHeaderSize, fileBytes, place, 24, kBmpRgb);
        PutLe32(header + kBmpHeightAt, static_cast<uint32_t>(-height_));
        bmpRow_.assign(static_cast<size_t>(rowBytes(static_cast<uint32_t>(width_))), 0);
        return sink_.Write(header, kHeaderSize) ? "" : "the file could not be written";
    }

    std::string Row(const unsigned char* pixels, int32_t y) {
        if (ctx_) {
            const int error = spng_encode_row(ctx_.get(), pixels, static_cast<size_t>(width_) * channels_);
            if (error != 0 && !(error == SPNG_EOI && y == height_ - 1)) return spng_strerror(error);
            return "";
        }
        unsigned char* target = bmpRow_.data();
        for (int32_t x = 0; x < width_; ++x, pixels += channels_, target += 3) {
            target[0] = pixels[2];
            target[1] = pixels[1];
            target[2] = pixels[0];
        }
        return sink_.Write(bmpRow_.data(), bmpRow_.size()) ? "" : "the file could not be written";
    }

private:
    ByteSink& sink_;
    int32_t width_, height_;
    size_t channels_;
    SpngContext ctx_;
    std::vector<unsigned char> bmpRow_;
};

}  // namespace

uint32_t OutlineColour(const RunState& run) {
    uint64_t uses[kLoudCount];
    CountLoudColours(run, uses);
    return kLoudColours[std::min_element(uses, uses + kLoudCount) - uses];
}

uint32_t TintColour(const RunState& run) {
    uint64_t uses[kLoudCount];
    CountLoudColours(run, uses);
    const size_t outline = static_cast<size_t>(std::min_element(uses, uses + kLoudCount) - uses);
    uses[outline] = UINT64_MAX;
    return kLoudColours[std::min_element(uses, uses + kLoudCount) - uses];
}

std::string EncodePreview(const RunState& run, ByteSink& sink, bool mask, PreviewFormat format) {
    const SheetPixels sheet{reinterpret_cast<const unsigned char*>(run.Bitmap), static_cast<size_t>(run.BitmapLine),
                            run.SheetWidth(), run.SheetHeight()};
    if (run.Bitmap == nullptr || sheet.width <= 0 || sheet.height <= 0) return "there is no sheet to draw";
    unsigned char ink[3], tint[3] = {0, 0, 0};
    Ink(OutlineColour(run), ink);
    if (mask) Ink(TintColour(run), tint);
    const bool alpha = run.SheetAlpha;
    const size_t channels = alpha ? 4 : 3;
    const BackgroundTest background(run);

    // Every mark, in the order of its first row.
    std::vector<Mark> marks;
    const BoxList boxes(run);
    for (size_t frame = 0; frame < boxes.size(); ++frame) {
        const FrameBox box = boxes[frame];
        if (!BoxInsideSheet(run, box)) return "a box lies outside the sheet";
        marks.push_back(
            NumberMark(static_cast<int32_t>(frame), box.xStart, box.yStart, box.yEnd, sheet.width, sheet.height));
        Mark outline;
        outline.left = box.xStart;
        outline.right = box.xEnd;
        outline.top = box.yStart;
        outline.bottom = box.yEnd;
        marks.push_back(std::move(outline));
    }
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.top < b.top; });

    PreviewRows out(sink, sheet.width, sheet.height, alpha);
    if (std::string reason = format == PreviewFormat::Bmp ? out.StartBmp() : out.StartPng(); !reason.empty())
        return reason;

    std::vector<unsigned char> row(static_cast<size_t>(sheet.width) * channels);
    auto paint = [&](int32_t x) {
        unsigned char* at = row.data() + static_cast<size_t>(x) * channels;
        std::memcpy(at, ink, 3);
        if (alpha) at[3] = 255;
    };
    std::vector<const Mark*> active;
    size_t next = 0;
    StageProgress progress(run.Progress, ProgressStage::Preview, sheet.height);
    for (int32_t y = 0; y < sheet.height; ++y) {
        progress.Advance(y);
        const unsigned char* source = sheet.At(0, y);
        unsigned char* target = row.data();
        for (int32_t x = 0; x < sheet.width; ++x, source += 4, target += channels) {
            if (mask && background.IsBackground(source)) {
                Tint(source, tint, target);
                if (alpha) target[3] = 255;
                continue;
            }
            if (IsTransparentPixel(source)) {
                HiddenColourAt(run, x, y, target);
            } else {
                target[0] = source[3];
                target[1] = source[2];
                target[2] = source[1];
            }
            if (alpha) target[3] = static_cast<unsigned char>(255 - source[0]);
        }
        while (next < marks.size() && marks[next].top <= y) active.push_back(&marks[next++]);
        std::erase_if(active, [y](const Mark* mark) { return mark->bottom < y; });
        for (const Mark* mark : active) {
            if (mark->outline) {
                if (y == mark->top || y == mark->bottom) {
                    for (int32_t x = mark->left; x <= mark->right; ++x) paint(x);
                } else {
                    paint(mark->left);
                    paint(mark->right);
                }
                continue;
            }
            const int32_t glyphRow = y - mark->top;
            for (size_t d = 0; d < mark->digits.size(); ++d) {
                const char* line = digit_font::kGlyphs[mark->digits[d] - '0'][glyphRow];
                for (int32_t i = 0; i < digit_font::kWidth; ++i) {
                    const int32_t x = mark->left + static_cast<int32_t>(d) * digit_font::kAdvance + i;
                    if (line[i] == '#' && x < sheet.width && background.IsBackground(sheet.At(x, y))) paint(x);
                }
            }
        }
        if (std::string reason = out.Row(row.data(), y); !reason.empty()) return reason;
    }
    return "";
}

bool PreviewFormatForFile(std::string_view path, PreviewFormat& format) {
    const size_t slash = path.find_last_of(kPathSeparators);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension(name.substr(dot));
    for (char& c : extension) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (extension == ".png") {
        format = PreviewFormat::Png;
    } else if (extension == ".bmp") {
        format = PreviewFormat::Bmp;
    } else {
        return false;
    }
    return true;
}

bool WritePreview(RunState& run, const std::string& path, bool mask) {
    PreviewFormat format = PreviewFormat::Png;
    PreviewFormatForFile(path, format);  // any other name: a PNG
    return WriteOutputFile(run, "preview", path,
                           [&run, mask, format](ByteSink& sink) { return EncodePreview(run, sink, mask, format); });
}
