#include "output/preview_writer.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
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
#include "res/preview_font.h"

namespace {

// Pixels of the sheet: 4 bytes, the first 255 - alpha, then blue, green, red.
struct SheetPixels {
    const unsigned char* bytes;
    size_t line;
    int32_t width, height;

    const unsigned char* At(int32_t x, int32_t y) const {
        return bytes + static_cast<size_t>(y) * line + size_t{4} * static_cast<size_t>(x);
    }
};

int WriteToSink(spng_ctx*, void* user, void* data, size_t length) {
    return static_cast<ByteSink*>(user)->Write(data, length) ? 0 : SPNG_IO_ERROR;
}

// The loud colours a tint may take, in the order they are preferred, as
// 0xRRGGBB.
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

uint32_t TintColour(const RunState& run) {
    uint64_t uses[kLoudCount];
    CountLoudColours(run, uses);
    return kLoudColours[std::min_element(uses, uses + kLoudCount) - uses];
}

namespace {

// The sizes a label may take, largest first.
struct LabelSize {
    const preview_font::Font* font;
    int32_t scale;
};
constexpr LabelSize kLabelSizes[] = {
    {&preview_font::kLarge, 3}, {&preview_font::kLarge, 2}, {&preview_font::kLarge, 1}, {&preview_font::kSmall, 1}};

// The width of text in font at scale, without its halo.
int32_t TextWidth(const preview_font::Font& font, int32_t scale, size_t characters) {
    return static_cast<int32_t>(characters) * (font.width + 1) * scale - scale;
}

// A block of text as drawn: 1 for a pixel of a glyph, 2 for its halo (a
// pixel beside or across the corner from a glyph's pixel), 0 for the rest;
// the text is one pixel in from each side.
std::vector<unsigned char> TextBlock(const preview_font::Font& font, int32_t scale, const std::string& text,
                                     int32_t& width, int32_t& height) {
    width = TextWidth(font, scale, text.size()) + 2;
    height = font.height * scale + 2;
    std::vector<unsigned char> block(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t c = 0; c < text.size(); ++c) {
        const char* const* rows = font.RowsOf(text[c]);
        if (rows == nullptr) continue;
        const int32_t left = 1 + static_cast<int32_t>(c) * (font.width + 1) * scale;
        for (int32_t y = 0; y < font.height * scale; ++y) {
            for (int32_t x = 0; x < font.width * scale; ++x) {
                if (rows[y / scale][x / scale] == '#')
                    block[static_cast<size_t>(1 + y) * static_cast<size_t>(width) + static_cast<size_t>(left + x)] = 1;
            }
        }
    }
    std::vector<unsigned char> glyphs = block;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (glyphs[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0) continue;
            bool near = false;
            for (int32_t dy = -1; dy <= 1 && !near; ++dy) {
                for (int32_t dx = -1; dx <= 1 && !near; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < width && ny < height &&
                           glyphs[static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx)] == 1;
                }
            }
            if (near) block[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 2;
        }
    }
    return block;
}

// The lines of text, each at most perLine characters, broken after the last
// comma or space that the line holds, else inside a number.
std::vector<std::string> WrapLegend(const std::string& text, size_t perLine) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        if (text.size() - at <= perLine) {
            lines.push_back(text.substr(at));
            break;
        }
        size_t end = at + perLine;  // one past the line's last character
        const size_t breakAt = text.find_last_of(", ", end - 1);
        if (breakAt != std::string::npos && breakAt >= at) end = breakAt + 1;
        std::string line = text.substr(at, end - at);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        at = end;
    }
    return lines;
}

constexpr const char* kLegendHeading = "UNLABELLED: ";

// Marks of the layout, a byte a pixel of the sheet.
enum : unsigned char { kFree = 0, kNearABox = 1, kLabel = 2 };

}  // namespace

std::string LegendText(const std::vector<int32_t>& frames) {
    std::string text;
    for (size_t i = 0; i < frames.size();) {
        size_t last = i;
        while (last + 1 < frames.size() && frames[last + 1] == frames[last] + 1) ++last;
        if (i > 0) text += ',';
        text += std::to_string(frames[i]);
        if (last > i) text += '-' + std::to_string(frames[last]);
        i = last + 1;
    }
    return text;
}

std::string LayOutPreview(const RunState& run, PreviewLayout& layout) {
    layout = PreviewLayout{};
    const SheetPixels sheet{reinterpret_cast<const unsigned char*>(run.Bitmap), static_cast<size_t>(run.BitmapLine),
                            run.SheetWidth(), run.SheetHeight()};
    if (run.Bitmap == nullptr || sheet.width <= 0 || sheet.height <= 0) return "there is no sheet to draw";
    const BoxList boxes(run);
    const auto width = static_cast<size_t>(sheet.width);
    // Each box with its outline's ring marked, so that no label outside a
    // box lands on another box.
    std::vector<unsigned char> marks(width * static_cast<size_t>(sheet.height), kFree);
    for (const FrameBox box : boxes) {
        if (!BoxInsideSheet(run, box)) return "a box lies outside the sheet";
        const int32_t left = std::max(0, box.xStart - 1), right = std::min(sheet.width - 1, box.xEnd + 1);
        for (int32_t y = std::max(0, box.yStart - 1); y <= std::min(sheet.height - 1, box.yEnd + 1); ++y)
            std::memset(&marks[static_cast<size_t>(y) * width + static_cast<size_t>(left)], kNearABox,
                        static_cast<size_t>(right) - static_cast<size_t>(left) + 1);
    }
    const BackgroundTest background(run);
    // Whether the block fits at (left, top): in the sheet, over background
    // only, crossing no label, and with outside, no box either.
    auto fits = [&](int32_t left, int32_t top, int32_t blockWidth, int32_t blockHeight, bool outside) {
        if (left < 0 || top < 0 || left + blockWidth > sheet.width || top + blockHeight > sheet.height) return false;
        for (int32_t y = top; y < top + blockHeight; ++y) {
            const unsigned char* mark = &marks[static_cast<size_t>(y) * width + static_cast<size_t>(left)];
            for (int32_t x = 0; x < blockWidth; ++x) {
                if (mark[x] == kLabel || (outside && mark[x] != kFree)) return false;
                if (!background.IsBackground(sheet.At(left + x, y))) return false;
            }
        }
        return true;
    };
    for (size_t frame = 0; frame < boxes.size(); ++frame) {
        const FrameBox box = boxes[frame];
        const std::string digits = std::to_string(frame);
        bool placed = false;
        // Above, below, on the right, on the left, inside; at each place
        // the largest size first.
        for (int place = 0; place < 5 && !placed; ++place) {
            for (const LabelSize& size : kLabelSizes) {
                const int32_t textWidth = TextWidth(*size.font, size.scale, digits.size());
                const int32_t textHeight = size.font->height * size.scale;
                if (size.font != &preview_font::kSmall && (textWidth > box.Width() || textHeight > box.Height()))
                    continue;
                const int32_t blockWidth = textWidth + 2, blockHeight = textHeight + 2;
                // Above or below, the digits start at the box's first column,
                // moved left where they would pass the sheet's right edge; on
                // the right or the left, at its first row.
                const int32_t outsideLeft = std::max(0, std::min(box.xStart - 1, sheet.width - blockWidth));
                int32_t left = box.xStart + 1, top = box.yStart + 1;
                switch (place) {
                    case 0: left = outsideLeft, top = box.yStart - 1 - blockHeight; break;
                    case 1: left = outsideLeft, top = box.yEnd + 2; break;
                    case 2: left = box.xEnd + 2, top = box.yStart - 1; break;
                    case 3: left = box.xStart - 1 - blockWidth, top = box.yStart - 1; break;
                    default:
                        if (left + blockWidth > box.xEnd || top + blockHeight > box.yEnd) continue;
                        break;
                }
                if (!fits(left, top, blockWidth, blockHeight, place < 4)) continue;
                // The block and two pixels around it, so that two numbers
                // never run together.
                const int32_t markLeft = std::max(0, left - 2);
                const int32_t markRight = std::min(sheet.width - 1, left + blockWidth + 1);
                for (int32_t y = std::max(0, top - 2); y <= std::min(sheet.height - 1, top + blockHeight + 1); ++y)
                    std::memset(&marks[static_cast<size_t>(y) * width + static_cast<size_t>(markLeft)], kLabel,
                                static_cast<size_t>(markRight) - static_cast<size_t>(markLeft) + 1);
                layout.labels.push_back({static_cast<int32_t>(frame), left, top, blockWidth, blockHeight,
                                         size.font == &preview_font::kLarge, size.scale});
                placed = true;
                break;
            }
        }
        if (!placed) layout.unlabelled.push_back(static_cast<int32_t>(frame));
    }
    if (layout.unlabelled.empty()) return "";
    // The legend: in the large font where a line holds a dozen characters
    // and the legend takes no more than a quarter of the sheet's height,
    // else in the small one; none on a sheet too narrow for one character.
    const auto perLine = [&](const preview_font::Font& font) { return (sheet.width - 3) / (font.width + 1); };
    // Its heading where a line holds it whole.
    const std::string text = perLine(preview_font::kSmall) >= static_cast<int32_t>(std::strlen(kLegendHeading))
                                 ? kLegendHeading + LegendText(layout.unlabelled)
                                 : LegendText(layout.unlabelled);
    if (perLine(preview_font::kLarge) >= 12) {
        layout.legend = WrapLegend(text, static_cast<size_t>(perLine(preview_font::kLarge)));
        layout.legendLarge =
            static_cast<int64_t>(layout.legend.size()) * (preview_font::kLarge.height + 3) <= sheet.height / 4;
    }
    const preview_font::Font& font = layout.legendLarge ? preview_font::kLarge : preview_font::kSmall;
    if (perLine(font) < 1) return "";
    if (!layout.legendLarge) layout.legend = WrapLegend(text, static_cast<size_t>(perLine(font)));
    const int64_t height = 1 + static_cast<int64_t>(layout.legend.size()) * (font.height + 3);
    if (height + sheet.height > INT32_MAX) return "its legend would be too tall";
    layout.legendHeight = static_cast<int32_t>(height);
    return "";
}

namespace {

std::string EncodePreviewRows(const RunState& run, ByteSink& sink, bool mask, PreviewFormat format) {
    PreviewLayout layout;
    if (std::string reason = LayOutPreview(run, layout); !reason.empty()) return reason;
    const SheetPixels sheet{reinterpret_cast<const unsigned char*>(run.Bitmap), static_cast<size_t>(run.BitmapLine),
                            run.SheetWidth(), run.SheetHeight()};
    unsigned char tint[3] = {0, 0, 0};
    if (mask) Ink(TintColour(run), tint);
    const bool alpha = run.SheetAlpha;
    const size_t channels = alpha ? 4 : 3;
    const BackgroundTest background(run);

    // Each outline's ring and each label's block, in the order of its first
    // row; the labels' blocks as TextBlock draws them, one after another.
    struct Ring {
        int32_t top, bottom, left, right;
    };
    std::vector<Ring> rings;
    const BoxList boxes(run);
    rings.reserve(boxes.size());
    for (const FrameBox box : boxes) {
        rings.push_back({std::max(0, box.yStart - 1), std::min(sheet.height - 1, box.yEnd + 1),
                         std::max(0, box.xStart - 1), std::min(sheet.width - 1, box.xEnd + 1)});
    }
    std::stable_sort(rings.begin(), rings.end(), [](const Ring& a, const Ring& b) { return a.top < b.top; });
    struct Block {
        int32_t top, bottom, left, width;
        size_t at;  // where its pixels start in blockPixels
    };
    std::vector<Block> blocks;
    std::vector<unsigned char> blockPixels;
    for (const PreviewLabel& label : layout.labels) {
        int32_t blockWidth = 0, blockHeight = 0;
        const std::vector<unsigned char> pixels =
            TextBlock(label.large ? preview_font::kLarge : preview_font::kSmall, label.scale,
                      std::to_string(label.frame), blockWidth, blockHeight);
        blocks.push_back({label.top, label.top + blockHeight - 1, label.left, blockWidth, blockPixels.size()});
        blockPixels.insert(blockPixels.end(), pixels.begin(), pixels.end());
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.top < b.top; });

    PreviewRows out(sink, sheet.width, sheet.height + layout.legendHeight, alpha);
    if (std::string reason = format == PreviewFormat::Bmp ? out.StartBmp() : out.StartPng(); !reason.empty())
        return reason;

    std::vector<unsigned char> row(static_cast<size_t>(sheet.width) * channels);
    auto paint = [&](int32_t x, unsigned char value) {
        unsigned char* at = row.data() + static_cast<size_t>(x) * channels;
        std::memset(at, value, 3);
        if (alpha) at[3] = 255;
    };
    // An outline's pixel, over background only: black or white by turns,
    // in dashes of 4 along every side.
    auto dash = [&](int32_t x, int32_t y) {
        if (background.IsBackground(sheet.At(x, y))) paint(x, ((x + y) >> 2) % 2 == 0 ? 0 : 255);
    };
    std::vector<const Ring*> activeRings;
    std::vector<const Block*> activeBlocks;
    size_t nextRing = 0, nextBlock = 0;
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
        while (nextRing < rings.size() && rings[nextRing].top <= y) activeRings.push_back(&rings[nextRing++]);
        std::erase_if(activeRings, [y](const Ring* ring) { return ring->bottom < y; });
        for (const Ring* ring : activeRings) {
            if (y == ring->top || y == ring->bottom) {
                for (int32_t x = ring->left; x <= ring->right; ++x) dash(x, y);
            } else {
                dash(ring->left, y);
                dash(ring->right, y);
            }
        }
        while (nextBlock < blocks.size() && blocks[nextBlock].top <= y) activeBlocks.push_back(&blocks[nextBlock++]);
        std::erase_if(activeBlocks, [y](const Block* block) { return block->bottom < y; });
        for (const Block* block : activeBlocks) {
            const unsigned char* pixels =
                &blockPixels[block->at + static_cast<size_t>(y - block->top) * static_cast<size_t>(block->width)];
            for (int32_t x = 0; x < block->width; ++x) {
                if (pixels[x] != 0) paint(block->left + x, pixels[x] == 1 ? 255 : 0);
            }
        }
        if (std::string reason = out.Row(row.data(), y); !reason.empty()) return reason;
    }
    if (layout.legendHeight == 0) return "";
    // The legend's strip: black, each line a block one pixel in from the left.
    const preview_font::Font& font = layout.legendLarge ? preview_font::kLarge : preview_font::kSmall;
    std::vector<std::vector<unsigned char>> lines;
    std::vector<int32_t> lineWidths;
    int32_t lineHeight = 0;
    for (const std::string& line : layout.legend) {
        int32_t lineWidth = 0;
        lines.push_back(TextBlock(font, 1, line, lineWidth, lineHeight));
        lineWidths.push_back(lineWidth);
    }
    const int32_t pitch = font.height + 3;
    for (int32_t y = 0; y < layout.legendHeight; ++y) {
        for (int32_t x = 0; x < sheet.width; ++x) paint(x, 0);
        const int32_t line = (y - 1) / pitch, lineRow = (y - 1) % pitch;
        if (y >= 1 && static_cast<size_t>(line) < lines.size() && lineRow < lineHeight) {
            const unsigned char* pixels =
                &lines[static_cast<size_t>(line)][static_cast<size_t>(lineRow) * static_cast<size_t>(lineWidths[line])];
            for (int32_t x = 0; x < lineWidths[line]; ++x) {
                if (pixels[x] == 1) paint(1 + x, 255);
            }
        }
        if (std::string reason = out.Row(row.data(), sheet.height + y); !reason.empty()) return reason;
    }
    return "";
}

}  // namespace

std::string EncodePreview(const RunState& run, ByteSink& sink, bool mask, PreviewFormat format) {
    // The layout holds a byte a pixel of the sheet besides the sheet: on a
    // sheet near the pixel budget that may be more than there is.
    try {
        return EncodePreviewRows(run, sink, mask, format);
    } catch (const std::bad_alloc&) {
        return "there is not enough memory for it";
    }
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
