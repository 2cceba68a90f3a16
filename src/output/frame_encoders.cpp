// The list of frame formats, and which of them writes a run's frames.
//
// The list is tried in order: a run's frames are written by the first entry
// that is named run.SheetKind (the frame format that the sheet's reader set)
// and takes the run. A new entry is one line in kFrameFormats: the name that
// a reader sets, the frame files' extension (as the encoder's Extension()
// gives it), which runs it takes (AnyRun, or a test of the run) and
// Make<TheEncoder>. Of two entries of one name, the one that takes only some
// runs comes first.
#include <algorithm>
#include <iterator>

#include "output/frame_encoder.h"
#include "output/png_encoder.h"

namespace {

bool AnyRun(const RunState&) { return true; }

// The sheet's pixels carry alpha.
bool WithAlpha(const RunState& run) { return run.SheetAlpha; }

template <class Encoder>
std::unique_ptr<FrameEncoder> Make() {
    return std::make_unique<Encoder>();
}

constexpr FrameFormat kFrameFormats[] = {
    // A PNG sheet gives PNG frames.
    {"png", ".png", AnyRun, Make<PngEncoder>},
    // A BMP sheet gives BMP frames: 32-bit ones with alpha where its pixels
    // carry alpha, otherwise 24-bit ones as the sheet's own pixels.
    {"bmp", ".bmp", WithAlpha, Make<Bmp32Encoder>},
    {"bmp", ".bmp", AnyRun, Make<Bmp24Encoder>},
};

// The entry for the run's frames. A run of a name that no entry has (which no
// reader sets) gets the last entry, 24-bit BMP frames.
const FrameFormat& FormatFor(const RunState& run) {
    for (const FrameFormat& format : kFrameFormats)
        if (format.name == run.SheetKind && format.Takes(run)) return format;
    return kFrameFormats[std::size(kFrameFormats) - 1];
}

}  // namespace

std::span<const FrameFormat> FrameFormats() { return kFrameFormats; }

std::unique_ptr<FrameEncoder> MakeFrameEncoder(const RunState& run) { return FormatFor(run).Make(); }

std::string_view FrameExtension(const RunState& run) { return FormatFor(run).extension; }

std::vector<std::string> FrameExtensionsNamed(std::string_view name) {
    std::vector<std::string> extensions;
    for (const FrameFormat& format : kFrameFormats)
        if (format.name == name &&
            std::find(extensions.begin(), extensions.end(), format.extension) == extensions.end())
            extensions.emplace_back(format.extension);
    return extensions;
}
