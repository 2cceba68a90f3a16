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
#include "format/spng_context.h"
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

std::string EncodePreview(const RunState& run, ByteSink& sink, bool mask) {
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

    SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return "out of memory";
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(sheet.width);
    ihdr.height = static_cast<uint32_t>(sheet.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    // A preview is looked at once, like a frame: encoded as fast as frames
    // are rather than as small as can be.
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, kPngFrameZlibLevel);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, kPngFrameFilter);
    int error = spng_set_png_stream(ctx.get(), WriteToSink, &sink);
    if (error == 0) error = spng_set_ihdr(ctx.get(), &ihdr);
    if (error == 0)
        error = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    if (error != 0) return spng_strerror(error);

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
        error = spng_encode_row(ctx.get(), row.data(), row.size());
        if (error != 0 && !(error == SPNG_EOI && y == sheet.height - 1)) return spng_strerror(error);
    }
    return "";
}

bool WritePreview(RunState& run, const std::string& path, bool mask) {
    return WriteOutputFile(run, "preview", path,
                           [&run, mask](ByteSink& sink) { return EncodePreview(run, sink, mask); });
}
