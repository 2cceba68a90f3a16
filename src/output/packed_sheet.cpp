#include "output/packed_sheet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "core/background.h"
#include "core/run_owners.h"
#include "output/frame_encoder.h"
#include "output/output_file.h"
#include "output/png_encoder.h"
#include "output/png_frame_settings.h"

namespace {

// The most threads that draw and deflate a page.
constexpr unsigned kPageThreads = 8;

// A fully transparent pixel as Bitmap holds it.
constexpr unsigned char kClear[4] = {0xFF, 0, 0, 0};

uint32_t ClearWord() {
    uint32_t word;
    std::memcpy(&word, kClear, 4);
    return word;
}

// How a frame is laid on a page: its size and the box's place in it.
FramePlacement PackedPlacement(const PackRequest& request, const FrameBox& box, const LargestBox& largest) {
    if (request.trim) return {box.Width(), box.Height(), 0, 0};
    return PlaceBox(request.region, box.Width(), box.Height(), largest);
}

// Repeats the edge pixels of the frame at (x, y), width x height, outward
// by `extrude` pixels on every side: the columns first, then whole rows,
// so that the corners repeat the corner pixels.
void Extrude(uint32_t* page, int64_t pageWidth, int64_t x, int64_t y, int64_t width, int64_t height, int64_t extrude) {
    for (int64_t row = y; row < y + height; ++row) {
        uint32_t* line = page + row * pageWidth;
        std::fill(line + x - extrude, line + x, line[x]);
        std::fill(line + x + width, line + x + width + extrude, line[x + width - 1]);
    }
    const int64_t from = x - extrude, span = width + 2 * extrude;
    for (int64_t k = 1; k <= extrude; ++k) {
        std::copy_n(page + y * pageWidth + from, span, page + (y - k) * pageWidth + from);
        std::copy_n(page + (y + height - 1) * pageWidth + from, span, page + (y + height - 1 + k) * pageWidth + from);
    }
}

// A run whose Bitmap is a page's pixels, which it does not own: they are
// handed back before it ends, however it ends.
struct PageRun {
    RunState run;
    PageRun() = default;
    PageRun(const PageRun&) = delete;
    PageRun& operator=(const PageRun&) = delete;
    ~PageRun() { run.Bitmap = nullptr; }
};

}  // namespace

std::string PlanPackedSheet(const RunState& run, const PackRequest& request, PackedSheet& packed) {
    packed = PackedSheet{};
    packed.trimmed = request.trim;
    const LargestBox largest = FindLargestBox(run);
    int32_t frame = 0;
    for (const FrameBox box : BoxList(run)) {
        if (!BoxInsideSheet(run, box)) return "frame " + std::to_string(frame) + " does not lie inside the sheet";
        const FramePlacement place = PackedPlacement(request, box, largest);
        packed.sizes.push_back({place.width, place.height});
        ++frame;
    }
    packed.layout = PackFrames(packed.sizes, request.settings);
    if (!packed.layout.error.empty()) return packed.layout.error;
    // A sheet without frames still gets its page, one transparent pixel,
    // for the atlas to name.
    if (packed.layout.pages.empty()) packed.layout.pages.push_back({1, 1});
    for (size_t page = 0; page < packed.layout.pages.size(); ++page)
        packed.pagePaths.push_back(NumberedPath(request.path, static_cast<int32_t>(page)));
    return "";
}

bool WritePackedPages(RunState& run, const PackRequest& request, const PackedSheet& packed) {
    // The pixels around a padded frame's box, and those that other sprites'
    // runs become with --isolate: as in the frame files.
    const LargestBox largest = FindLargestBox(run);
    const bool padded = !request.trim && (request.region.margin > 0 || request.region.sameSize);
    std::optional<OwnedRuns> owned;
    if (run.Owners != nullptr) owned.emplace(*run.Owners);
    std::vector<uint32_t> blank;
    if (padded || owned) {
        uint32_t background;
        std::memcpy(&background, run.SheetAlpha ? kClear : BackgroundBytes(run), 4);
        blank.assign(static_cast<size_t>(largest.width + 2 * int64_t{request.region.margin}), background);
    }
    const auto* blankRow = blank.empty() ? nullptr : reinterpret_cast<const unsigned char*>(blank.data());
    const int64_t extrude = request.settings.extrude;

    bool written = true;
    // A page is deflated whole as far as it can be, its pixels being in
    // memory already, in pieces on several threads; the file is the same
    // for any number of them. One buffer holds every page in turn.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kPageThreads);
    PngEncoder encoder(kPngWholeBytesLimit, threads);
    const BoxList boxes(run);
    std::vector<uint32_t> pixels;
    for (size_t pageIndex = 0; pageIndex < packed.layout.pages.size(); ++pageIndex) {
        const PackPage& page = packed.layout.pages[pageIndex];
        pixels.assign(static_cast<size_t>(page.width) * static_cast<size_t>(page.height), ClearWord());
        std::vector<size_t> onPage;
        for (size_t k = 0; k < packed.layout.places.size(); ++k)
            if (packed.layout.places[k].page == static_cast<int32_t>(pageIndex)) onPage.push_back(k);
        // Each frame and its extrusion fill their own rectangle of the page,
        // apart from every other: the frames are drawn on several threads.
        std::atomic<size_t> next{0};
        const auto draw = [&] {
            for (size_t n = next++; n < onPage.size(); n = next++) {
                const size_t index = onPage[n];
                const PackPlace& at = packed.layout.places[index];
                Frame frame;
                frame.box = boxes[index];
                frame.place = PackedPlacement(request, frame.box, largest);
                frame.blank = padded ? blankRow : nullptr;
                if (owned) {
                    frame.runs = &*owned;
                    frame.index = static_cast<uint32_t>(index);
                    frame.cleared = blankRow;
                }
                const FrameRows rows(run, frame);
                for (int64_t row = 0; row < frame.place.height; ++row) {
                    uint32_t* out = pixels.data() + (at.y + row) * page.width + at.x;
                    rows.Row(row, [&out](const unsigned char* in, size_t count, bool, int32_t, int32_t) {
                        std::memcpy(out, in, 4 * count);
                        out += count;
                        return true;
                    });
                }
                if (extrude > 0)
                    Extrude(pixels.data(), page.width, at.x, at.y, frame.place.width, frame.place.height, extrude);
            }
        };
        std::vector<std::thread> helpers;
        try {
            for (unsigned t = 1; t < threads && t < onPage.size(); ++t) helpers.emplace_back(draw);
        } catch (const std::system_error&) {
        }
        draw();
        for (std::thread& helper : helpers) helper.join();
        // The page is encoded as a frame of a sheet of its own: the whole of
        // it, with alpha, every transparent pixel black.
        PageRun holder;
        RunState& pageRun = holder.run;
        pageRun.Console = run.Console;
        pageRun.Bitmap = reinterpret_cast<char*>(pixels.data());
        pageRun.BitmapLine = 4 * page.width;
        pageRun.BitmapSize = 4 * page.width * page.height;
        pageRun.SheetAlpha = true;
        Frame whole;
        whole.box = {0, page.width - 1, 0, page.height - 1};
        whole.place = {page.width, page.height, 0, 0};
        written &= WriteOutputFile(run, "packed sheet", packed.pagePaths[pageIndex], [&](ByteSink& sink) {
            std::string reason;
            if (!encoder.Encode(pageRun, whole, sink, reason) && reason.empty())
                reason = "the file could not be written";
            return reason;
        });
    }
    return written;
}

void MoveOntoPackedSheet(AtlasModel& model, const PackedSheet& packed) {
    model.pages.clear();
    for (size_t page = 0; page < packed.layout.pages.size(); ++page) {
        model.pages.push_back(
            {packed.pagePaths[page], packed.layout.pages[page].width, packed.layout.pages[page].height});
    }
    for (size_t k = 0; k < model.frames.size() && k < packed.sizes.size(); ++k) {
        AtlasFrame& frame = model.frames[k];
        const PackPlace& at = packed.layout.places[k];
        frame.page = at.page;
        frame.x = at.x;
        frame.y = at.y;
        frame.w = packed.sizes[k].width;
        frame.h = packed.sizes[k].height;
        if (packed.trimmed) continue;
        frame.sourceW = frame.w;
        frame.sourceH = frame.h;
        frame.spriteX = frame.spriteY = 0;
        frame.trimmed = false;
    }
}
